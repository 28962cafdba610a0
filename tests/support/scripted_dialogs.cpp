#include "support/scripted_dialogs.h"

#include <algorithm>

namespace orv::test {

std::optional<QString> ScriptedDialogs::NextFile() {
  ++fileRequests;
  if (fileAnswers.empty()) return std::nullopt;
  const QString answer = fileAnswers.front();
  fileAnswers.pop_front();
  if (answer.isEmpty()) return std::nullopt;
  return answer;
}

std::optional<QString> ScriptedDialogs::OpenFile(QWidget*, const FileRequest& request) {
  fileFilters << request.filter;
  fileTitles << request.title;
  return NextFile();
}

std::optional<QString> ScriptedDialogs::SaveFile(QWidget*, const FileRequest& request) {
  fileFilters << request.filter;
  fileTitles << request.title;
  saveSuggestions << request.suggestedName;
  return NextFile();
}

bool ScriptedDialogs::Confirm(QWidget*, const QString& text) {
  questions << text;
  if (confirmAnswers.empty()) return false;
  bool answer = confirmAnswers.front();
  confirmAnswers.pop_front();
  return answer;
}

void ScriptedDialogs::Information(QWidget*, const QString& text) {
  informations << text;
}

std::optional<int> ScriptedDialogs::AskInteger(QWidget*, const QString& title, const QString& label,
                                               int value, int minimum, int maximum) {
  integerTitles << title;
  integerQuestions << label;
  integerOffers << value;
  if (integerAnswers.empty()) return value;
  const std::optional<int> answer = integerAnswers.front();
  integerAnswers.pop_front();
  // As the real dialog, which lets no number outside the range be entered.
  if (answer) return std::clamp(*answer, minimum, maximum);
  return answer;
}

void ScriptedDialogs::Error(QWidget*, const QString& text) {
  errors << text;
}

}  // namespace orv::test
