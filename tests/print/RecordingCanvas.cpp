/*
 * Stands in for a real paint device in tests: QPainter draws through a paint engine that appends
 * each text item and rectangle to a list and drops pixmaps, paths and polygons. The canvas owns
 * the engine, and a test reads the lists back through it after painting. The sizes and resolution
 * given at construction are what font metrics and layout code see.
 */
#include "RecordingCanvas.h"

#include <QTextItem>

class RecordingCanvas::Engine : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from emulating a missing one with paths, which are
    // dropped here.
    Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    // The lists are not cleared, so a second painter adds to what the first one recorded.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_rects.append(rects[i]);
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            m_rects.append(QRectF(rects[i]));
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        m_texts.append({p, item.text(), item.font()});
    }
    Type type() const override { return QPaintEngine::User; }

    QList<DrawnText> m_texts;
    QList<QRectF> m_rects;
};

RecordingCanvas::RecordingCanvas(int width, int height, int dpi)
    : m_engine(std::make_unique<Engine>()), m_width(width), m_height(height), m_dpi(dpi)
{}

RecordingCanvas::~RecordingCanvas() = default;

QPaintEngine* RecordingCanvas::paintEngine() const
{
    return m_engine.get();
}

const QList<DrawnText>& RecordingCanvas::texts() const
{
    return m_engine->m_texts;
}

const QList<QRectF>& RecordingCanvas::rects() const
{
    return m_engine->m_rects;
}

int RecordingCanvas::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_width;
    case PdmHeight:
        return m_height;
    case PdmWidthMM:
        // Pixels to whole millimetres, rounded down: 2000 pixels at 200 dpi give 508000 / 2000 =
        // 254.
        return m_width * 254 / (10 * m_dpi);
    case PdmHeightMM:
        return m_height * 254 / (10 * m_dpi);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_dpi;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return INT_MAX;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // The scaled metric is fixed point, so the bare scale factor stands for a ratio of 1.0.
        return int(QPaintDevice::devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}
