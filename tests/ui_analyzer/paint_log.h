#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QMap>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

// Records the paint events of the widgets it watches, with the region each one repaints.
class PaintLog : public QObject {
  public:
    void watch(QWidget* widget) { widget->installEventFilter(this); }
    // Lets the pending repaints run, then hands over what was painted since the last call.
    QMap<QObject*, QRegion> take() {
        QCoreApplication::processEvents();
        QMap<QObject*, QRegion> result;
        result.swap(painted_);
        return result;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted_[watched] += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

  private:
    QMap<QObject*, QRegion> painted_;
};
