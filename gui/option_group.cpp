/*
 * Stacks the given buttons in one flat group box. The layout makes the group their parent, so Qt
 * deletes them with it and checking one unchecks the others.
 */
#include "gui/option_group.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tolvern {

QGroupBox* optionGroup(const QString& name, const std::vector<QRadioButton*>& options,
                       QWidget* parent) {
    auto* group = new QGroupBox(parent);
    group->setFlat(true);
    group->setAccessibleName(name);
    group->setStyleSheet(QStringLiteral("QGroupBox { border: none; margin: 0; padding: 0; }"));
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    for (QRadioButton* option : options) column->addWidget(option);
    return group;
}

}  // namespace tolvern
