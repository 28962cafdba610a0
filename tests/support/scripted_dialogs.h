// Dialogs for tests and benchmarks: answers come from a script, and what was
// asked and shown is recorded.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

#include "ui/dialogs.h"

namespace orv::test {

// Answers from a script and records what was asked and shown. An empty file
// answer cancels; a file dialog or question with no answer left is answered
// as cancelled / No. A number question takes the next integer answer
// (nullopt cancels) and, with none left, the value offered.
class ScriptedDialogs : public orv::Dialogs {
 public:
  std::deque<QString> fileAnswers;
  std::deque<bool> confirmAnswers;
  std::deque<std::optional<int>> integerAnswers;

  QStringList questions;
  QStringList informations;
  QStringList errors;
  int fileRequests = 0;
  // The label and offered value of each number question, and the file
  // filters asked for.
  QStringList integerQuestions;
  QList<int> integerOffers;
  QStringList fileFilters;
  // The name each save dialog offered.
  QStringList saveSuggestions;
  // The caption each file dialog and number question asked for.
  QStringList fileTitles;
  QStringList integerTitles;

  std::optional<QString> OpenFile(QWidget* parent, const orv::FileRequest& request) override;
  std::optional<QString> SaveFile(QWidget* parent, const orv::FileRequest& request) override;
  bool Confirm(QWidget* parent, const QString& text) override;
  void Information(QWidget* parent, const QString& text) override;
  std::optional<int> AskInteger(QWidget* parent, const QString& title, const QString& label,
                                int value, int minimum, int maximum) override;
  void Error(QWidget* parent, const QString& text) override;

 private:
  std::optional<QString> NextFile();
};

}  // namespace orv::test
