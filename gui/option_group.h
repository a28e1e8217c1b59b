#pragma once
// A column of option buttons as one group a screen reader names ("Search
// By"), drawn as before: no frame, no title of its own.

#include <QString>
#include <vector>

class QGroupBox;
class QRadioButton;
class QWidget;

namespace tolvern {

QGroupBox* optionGroup(const QString& name, const std::vector<QRadioButton*>& options,
                       QWidget* parent);

}  // namespace tolvern
