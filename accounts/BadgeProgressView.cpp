/*
 * Builds the badge strip from BadgeProgress's tiers. It has a title label on top, a translucent
 * panel with one icon, bar and frame row per tier, and an info button that opens an alert. The
 * constructor lays out every row with zero-width bars. fillGradientsWithAmount then asks
 * fillForAmount for the fractions and title and widens each bar against its frame's width. The
 * title is kept with "\r" for title() and shown with line breaks in the label.
 */
#include "accounts/BadgeProgressView.h"

#include <QLabel>
#include <QToolButton>

#include "accounts/BadgeProgress.h"
#include "accounts/HVScreenParts.h"
#include "platform/widgets/AlertView.h"
#include "platform/widgets/BundleImage.h"
#include "platform/widgets/Fonts.h"

namespace {

// A bundle image drawn at the frame's full size and stretched over whatever
// width the view gets (the bars grow from 0).
QLabel* stretchedImage(QWidget* parent, const QString& name, const QRect& frame, QSize imageSize) {
  auto* view = new QLabel(parent);
  view->setObjectName(name);
  view->setGeometry(frame);
  view->setStyleSheet(QStringLiteral("background: transparent;"));
  // Scaled contents stretch the pixmap, rendered once at imageSize, to whatever geometry the label
  // has later. A bar can therefore be widened without loading its image again.
  view->setScaledContents(true);
  view->setPixmap(halvery::bundlePixmap(name, imageSize));
  return view;
}

}  // namespace

BadgeProgressView::BadgeProgressView(const QRect& frame, bool isProvider, QWidget* parent)
    : QWidget(parent), m_isProvider(isProvider) {
  setGeometry(frame);

  m_titleLabel = new QLabel(this);
  m_titleLabel->setGeometry(0, 0, width(), 60);
  m_titleLabel->setAlignment(Qt::AlignCenter);
  m_titleLabel->setWordWrap(true);
  m_titleLabel->setFont(halvery::appFont(5, 16));
  m_titleLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));

  m_backgroundView = new QWidget(this);
  m_backgroundView->setObjectName(QStringLiteral("badgeBackground"));
  // The panel has a fixed 320x135 size, whatever the strip's own width.
  m_backgroundView->setGeometry(0, 60, 320, 135);
  m_backgroundView->setAttribute(Qt::WA_StyledBackground);
  m_backgroundView->setStyleSheet(
      QStringLiteral("#badgeBackground { background: rgba(255,255,255,0.3); border: 0.5px solid white; }"));

  auto* info = new QToolButton(this);
  info->setGeometry(275, 10, 40, 40);
  info->setIcon(QIcon(halvery::bundlePixmap(QStringLiteral("Question-Icon"), QSize(40, 40))));
  info->setIconSize(QSize(40, 40));
  info->setAutoRaise(true);
  info->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
  info->setAccessibleName(QStringLiteral("About HalveryDrops"));
  info->setCursor(Qt::PointingHandCursor);
  connect(info, &QToolButton::clicked, this, [this] { infoPressed(); });
  m_infoButton = info;

  int y = 10;
  const auto& tiers = BadgeProgress::tiers();
  for (std::size_t i = 0; i < tiers.size(); ++i) {
    const BadgeProgress::Tier& tier = tiers[i];
    TierRow& row = m_rows[i];
    const QSize barSize(kBarFrameWidth, kBarHeight);
    // The icon takes x 0 to 40, and the bar and frame start at x 40. The bar starts 0 wide, while
    // the frame gets the full 270x25.
    row.icon = HVScreenParts::imageView(m_backgroundView, tier.iconName, QRect(0, y, 40, kBarHeight));
    row.gradient = stretchedImage(m_backgroundView, tier.barImageName, QRect(40, y, 0, kBarHeight), barSize);
    row.frame = stretchedImage(m_backgroundView, tier.frameImageName(isProvider),
                               QRect(QPoint(40, y), barSize), barSize);
    // Each next row starts 5 points below the previous icon's bottom edge. For a 25-point icon at
    // its given frame that is a 30-point step: 10, 40, 70, 100.
    y = row.icon->geometry().bottom() + 1 + 5;
  }
}

void BadgeProgressView::fillGradientsWithAmount(double amount) {
  // The amount is kept so moneyEarned() reports what was last shown.
  m_moneyEarned = amount;
  const BadgeProgress::Fill fill = BadgeProgress::fillForAmount(amount);
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    QLabel* bar = m_rows[i].gradient;
    // The width is rounded to the nearest point: 0.6 of a 270-point frame gives 162.
    const int width = static_cast<int>(fill.fractions[i] * m_rows[i].frame->width() + 0.5);
    bar->setGeometry(bar->x(), bar->y(), width, kBarHeight);
    // A bar of zero width is hidden rather than left as an empty label.
    bar->setVisible(width > 0);
  }
  m_title = fill.title;
  // The title is copied before the replace, so m_title keeps "\r" while the label gets a real line
  // break.
  m_titleLabel->setText(QString(fill.title).replace(u'\r', u'\n'));
}

void BadgeProgressView::infoPressed() {
  // Each press makes a new alert, parented to the top-level window rather than to the strip.
  auto* alert = new halvery::AlertView(QString(), BadgeProgress::kInfoMessage, nullptr, QStringLiteral("OK"),
                                       {}, window());
  alert->show();
}
