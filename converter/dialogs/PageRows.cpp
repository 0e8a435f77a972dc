/*
 * Builds the two shared rows and hands the new widgets back through reference parameters, so the
 * caller can set their texts and icon. The row widgets have no parent until the returned layout is
 * installed on a page, which then owns them.
 */
#include "PageRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "CSkinButton.h"

QHBoxLayout* BuildPromptRow(QWidget*& container, QLabel*& icon, QLabel*& text)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(13, 11, 13, 12);
    container = new QWidget;
    container->setFixedHeight(60);
    auto* inner = new QHBoxLayout(container);
    icon = new QLabel;
    icon->setFixedSize(34, 34);
    text = new QLabel;
    text->setFixedHeight(30);
    inner->addSpacing(15);
    // The inner layout belongs to the container, so both labels become its children and are
    // deleted with it.
    inner->addWidget(icon);
    inner->addSpacing(10);
    inner->addWidget(text);
    row->addWidget(container);
    return row;
}

QHBoxLayout* BuildPathRow(QLabel*& caption, QLineEdit*& edit, CSkinButton*& button,
                          int captionWidth, const QMargins& margins)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(margins);
    caption = new QLabel;
    caption->setFixedWidth(captionWidth);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit = new QLineEdit;
    edit->setFixedHeight(23);
    edit->setReadOnly(true);
    button = new CSkinButton(nullptr);
    button->setFixedSize(30, 23);
    button->setText("...");
    row->addWidget(caption);
    row->addWidget(edit);
    row->addWidget(button);
    return row;
}
