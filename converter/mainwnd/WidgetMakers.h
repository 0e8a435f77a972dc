// The small widgets every part of the main window builds alike: named labels and square skin
// buttons. GUI thread.
#pragma once

class CSkinButton;
class QLabel;
class QWidget;

namespace widget_makers {

// A skin button of `size` x `size` pixels named `objectName`.
CSkinButton* SkinButton(QWidget* parent, int size, const char* objectName);
// A label named `objectName`, or unnamed for null.
QLabel* Label(QWidget* parent, const char* objectName);

}  // namespace widget_makers
