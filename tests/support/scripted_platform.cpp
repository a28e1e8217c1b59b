/*
 * Answers message, input and save dialogs from the front of their queues, after recording the
 * question and its asker. All three add to the same askers list, which keeps the order across the
 * kinds of dialog. An empty queue gives a default answer, so a test scripts only the answers it
 * cares about.
 */
#include "tests/support/scripted_platform.h"

namespace tolvern::test {

Button ScriptedPlatform::messageBox(QObject* asker, const QString& text, int style,
                                    const QString& title) {
    askers.push_back(asker);
    messages.push_back({text, style, title.isEmpty() ? kAppTitle : title});
    if (!buttons.empty()) {
        const Button b = buttons.front();
        buttons.pop_front();
        return b;
    }
    // The low four bits select the button set: 36 is 32 + 4, so kind is 4 and the answer is Yes,
    // while 16 gives 0 and Ok.
    const int kind = style % 16;
    if (kind == 6) return Button::Discard;
    return (kind == 4 || kind == 3) ? Button::Yes : Button::Ok;
}

QString ScriptedPlatform::inputBox(QObject* asker, const QString& prompt, const QString& title) {
    askers.push_back(asker);
    inputPrompts.push_back({prompt, title});
    if (inputs.empty()) return {};
    const QString answer = inputs.front();
    inputs.pop_front();
    return answer;
}

std::optional<QString> ScriptedPlatform::saveFileDialog(QObject* asker, const QString& title,
                                                        const QString& filter,
                                                        const QString& startName) {
    askers.push_back(asker);
    dialogs.push_back({title, filter, startName});
    if (fileChoices.empty()) return std::nullopt;
    const bool chosen = fileChoices.front().has_value();
    // The path is copied before pop_front() destroys the entry. A queued nullopt is a scripted
    // cancel.
    const QString path = chosen ? *fileChoices.front() : QString();
    fileChoices.pop_front();
    if (!chosen) return std::nullopt;
    return path;
}

bool ScriptedPlatform::startProgram(const QString& program, const QStringList& arguments) {
    started.push_back(QStringList{program} + arguments);
    return canStartPrograms;
}

QStringList ScriptedPlatform::messageTexts() const {
    QStringList out;
    for (const ShownMessage& m : messages) out.append(m.text);
    return out;
}

}  // namespace tolvern::test
