/*
 * Holds a text and an optional link path, which Set replaces together under the mutex. Draw copies
 * them, paints the text and records the height a linked text took up; LinkAt later tests a row
 * against that height. The hide timer clears both text and path by way of HideOnTimer.
 */
#include "OsdText.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRect>

#include "CLanguageParser.h"
#include "CPlayHelper.h"

namespace {

constexpr int kMargin = 5;
constexpr int kFontPixels = 14;
constexpr int kShownMilliseconds = 3000;

}  // namespace

OsdText::OsdText(QObject& window) : m_hideTimer(window) {}

void OsdText::Set(const QString& text, const QString& linkPath)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text = text;
    m_linkPath = linkPath;
}

QString OsdText::Text() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text;
}

bool OsdText::StartHideTimer()
{
    return m_hideTimer.Restart(kShownMilliseconds);
}

void OsdText::CancelHideTimer()
{
    m_hideTimer.Cancel();
}

bool OsdText::HideOnTimer(const QTimerEvent* event)
{
    if (!m_hideTimer.IsOwnEvent(event))
        return false;
    m_hideTimer.Cancel();
    Set(QString());
    return true;
}

void OsdText::Draw(QPainter* painter, const QRect& surface)
{
    QString text;
    bool link = false;
    {
        // Only the copy is made under the lock, so a thread calling Set never waits for the
        // painting.
        std::lock_guard<std::mutex> lock(m_mutex);
        text = m_text;
        link = !m_linkPath.isEmpty();
    }
    if (text.isEmpty())
        return;
    text.truncate(CPlayHelper::kMaxTextCharacters);
    const QRect area = surface.adjusted(kMargin, kMargin, 0, 0);
    QFont font(CLanguageParser::CurrentLanguageType() == 0 ? QString::fromUtf8("宋体") : "Arial");
    font.setPixelSize(kFontPixels);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::TypeWriter);
    painter->save();
    painter->setFont(font);
    painter->setPen(QColor(255, 255, 0));
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    m_linkHeight = link ? painter->boundingRect(area, flags, text).height() : 0;
    painter->drawText(area, flags, text);
    painter->restore();
}

QString OsdText::LinkAt(int y) const
{
    const int band = m_linkHeight;
    // The text starts kMargin below the top, so a height of 34 accepts rows up to 39. The height
    // may date from a text since cleared; the path is then empty, and so is the answer.
    if (band == 0 || y > band + kMargin)
        return QString();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_linkPath;
}
