/*
 * Hides the list after the base class has handled losing focus.
 */
#include "CopyList.h"

CopyList::CopyList(QWidget* parent) : QListWidget(parent) {}

CopyList::~CopyList() = default;

void CopyList::focusOutEvent(QFocusEvent* event)
{
    QListWidget::focusOutEvent(event);
    hide();
}
