#pragma once
// The badge strip of the statistics screen: a two-line title saying how much is
// missing for the next badge, an info button, and per tier a drop icon with a
// progress bar inside its frame.

#include <QWidget>

#include <array>

class QLabel;
class QAbstractButton;

class BadgeProgressView : public QWidget {
 public:
  static constexpr int kBarFrameWidth = 270;
  static constexpr int kBarHeight = 25;

  BadgeProgressView(const QRect& frame, bool isProvider, QWidget* parent = nullptr);

  // Sets the bars and the title for an amount of dollars.
  void fillGradientsWithAmount(double amount);
  // Shows the info alert.
  void infoPressed();

  double moneyEarned() const { return m_moneyEarned; }
  bool isProvider() const { return m_isProvider; }
  // The title as the system words it ("\r" between its two lines).
  QString title() const { return m_title; }
  QLabel* titleLabel() const { return m_titleLabel; }
  QWidget* backgroundView() const { return m_backgroundView; }
  QAbstractButton* infoButton() const { return m_infoButton; }

  struct TierRow {
    QWidget* icon = nullptr;
    QLabel* gradient = nullptr;  // the bar
    QLabel* frame = nullptr;
  };
  // Blue, bronze, silver, gold.
  const std::array<TierRow, 4>& rows() const { return m_rows; }

 private:
  bool m_isProvider = false;
  double m_moneyEarned = 0;
  QString m_title;
  QLabel* m_titleLabel = nullptr;
  QWidget* m_backgroundView = nullptr;
  QAbstractButton* m_infoButton = nullptr;
  std::array<TierRow, 4> m_rows{};
};
