#pragma once
// The consulting agreement (ICA) on a sheet over a screen: its title, the
// filled agreement text to read, and the agree button (and, where the screen
// offers one, a cancel button). It fades in and out over half a second; while
// hidden (alpha 0) it takes no touches.

#include <QWidget>

class QLabel;
class QPushButton;
class QTextEdit;

namespace halvery {
class ImageView;
}

class HVAgreementSheet : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kFadeMs = 500;

  // `withCancel`: a cancel button beside the agree button.
  HVAgreementSheet(QWidget* parent, bool withCancel);

  void setAgreementText(const QString& text);
  QString agreementText() const;

  void showSheet();
  void hideSheet();
  // Visible, or fading in or out: its alpha is above 0.
  bool isShown() const;

  QLabel* titleLabel() const { return m_titleLabel; }
  QTextEdit* textView() const { return m_textView; }
  QPushButton* agreeButton() const { return m_agreeButton; }
  QPushButton* cancelButton() const { return m_cancelButton; }

 signals:
  void agreePressed();
  void cancelPressed();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  halvery::ImageView* m_background = nullptr;
  QLabel* m_titleLabel = nullptr;
  QTextEdit* m_textView = nullptr;
  QPushButton* m_agreeButton = nullptr;
  QPushButton* m_cancelButton = nullptr;
};
