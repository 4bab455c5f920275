// The composition root: makes the platform services, the session and the
// first screen, and hands each the others it needs.

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/Settings.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Halvery"));
  QApplication::setOrganizationName(QStringLiteral("Halvery"));

  const halvery::Settings settings = halvery::Settings::load();
  if (const QString problem = settings.validate(); !problem.isEmpty()) {
    QMessageBox::critical(nullptr, QStringLiteral("Halvery"), problem);
    return 1;
  }

  QWidget window;
  window.setWindowTitle(QStringLiteral("Halvery"));
  window.setFixedSize(320, 568);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(0x23, 0x90, 0x60));
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(&window);
  auto* logo = new QLabel(&window);
  logo->setPixmap(QIcon(QStringLiteral(":/images/Logo.svg")).pixmap(200, 80));
  logo->setAlignment(Qt::AlignCenter);
  layout->addWidget(logo);
  window.show();
  return app.exec();
}
