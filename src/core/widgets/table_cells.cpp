#include "core/widgets/table_column.h"

#include "core/theme/typography.h"

#include <QPainter>
#include <QTextLayout>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace quillora::widgets {
namespace {

constexpr int cellLines = 2;

// A text drawn in at most two lines, the last one cut with an ellipsis.
class CellText final : public QWidget {
public:
    CellText(QString text, bool numeric)
        : m_text(std::move(text))
        , m_numeric(numeric)
    {
        setObjectName(u"cellText"_s);
        theme::setTextStyle(this, theme::TextStyle::bodyMedium);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(m_text);
        setAccessibleName(m_text);
    }
    QString text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(lines(width).size()) * fontMetrics().height(); }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        const QStringList shown = lines(width());
        const int lineHeight = fontMetrics().height();
        int y = (height() - int(shown.size()) * lineHeight) / 2;
        for (const QString& line : shown) {
            painter.drawText(QRect(0, y, width(), lineHeight),
                (m_numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextSingleLine, line);
            y += lineHeight;
        }
    }

private:
    QStringList lines(int width) const
    {
        if (m_text.isEmpty() || width <= 0)
            return {m_text};
        QTextLayout layout(m_text, font());
        layout.beginLayout();
        QStringList result;
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            if (result.size() == cellLines - 1) {
                result.append(fontMetrics().elidedText(m_text.mid(line.textStart()), Qt::ElideRight, width));
                break;
            }
            result.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return result.isEmpty() ? QStringList {m_text} : result;
    }

    QString m_text;
    bool m_numeric;
};

} // namespace

QWidget* makeCellText(const QString& text, bool numeric)
{
    return new CellText(text, numeric);
}

} // namespace quillora::widgets
