#pragma once

#include <QColor>
#include <QWidget>

namespace kv {

// A round indicator lamp: a filled circle with a black outline. Assistive technology hears the
// lamp's name and, as its description, what the present colour means.
class Lamp : public QWidget {
    Q_OBJECT
  public:
    explicit Lamp(QWidget* parent = nullptr);

    // meaning, e.g. "Вх. 1: высокий уровень (красный)", becomes the accessible description.
    void setFill(const QColor& colour, const QString& meaning);
    QColor fill() const { return fill_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor fill_ = Qt::white;
};

}  // namespace kv
