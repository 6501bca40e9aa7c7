#pragma once

#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>

// A paint device that keeps what is drawn on it instead of pixels: each piece of text with
// its baseline position and font, and each rectangle.
struct DrawnText
{
    QPointF baseline;
    QString text;
    QFont font;
};

class RecordingCanvas : public QPaintDevice
{
public:
    RecordingCanvas(int width, int height, int dpi);
    ~RecordingCanvas() override;

    QPaintEngine* paintEngine() const override;
    const QList<DrawnText>& texts() const;
    const QList<QRectF>& rects() const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
    int m_width;
    int m_height;
    int m_dpi;
};
