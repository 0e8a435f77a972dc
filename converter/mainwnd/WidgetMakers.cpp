/*
 * Creates widgets owned by the given Qt parent and names them, so that style sheets and lookups
 * can find them by object name.
 */
#include "WidgetMakers.h"

#include <QLabel>

#include "CSkinButton.h"

namespace widget_makers {

CSkinButton* SkinButton(QWidget* parent, int size, const char* objectName)
{
    auto* button = new CSkinButton(parent);
    button->setObjectName(QString::fromLatin1(objectName));
    // A fixed size keeps layouts from stretching the square.
    button->setFixedSize(size, size);
    return button;
}

QLabel* Label(QWidget* parent, const char* objectName)
{
    auto* label = new QLabel(parent);
    if (objectName != nullptr) {
        label->setObjectName(QString::fromLatin1(objectName));
    }
    return label;
}

}  // namespace widget_makers
