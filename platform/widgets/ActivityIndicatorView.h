#pragma once
// A spinner of twelve fading spokes, drawn while animating.

#include <QColor>
#include <QWidget>

class QTimer;

namespace halvery {

class ActivityIndicatorView : public QWidget {
  Q_OBJECT

 public:
  enum class Style { WhiteLarge, White, Gray };

  explicit ActivityIndicatorView(Style style, QWidget* parent = nullptr);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const;
  // Hidden while stopped (the phone's default).
  bool hidesWhenStopped() const { return m_hidesWhenStopped; }
  void setHidesWhenStopped(bool hides);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_colour;
  QTimer* m_timer = nullptr;
  int m_step = 0;
  bool m_hidesWhenStopped = true;
};

}  // namespace halvery
