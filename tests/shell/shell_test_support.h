#pragma once
// Helpers for the workbench tests: file dialogs answered from a script, and a temporary
// folder with files in it.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <deque>

#include "shell/file_dialogs.h"

namespace sarvel::testing {

class ScriptedFileDialogs : public FileDialogs {
  public:
    std::deque<QString> answers;  // each dialog takes the front answer; empty means cancel
    QStringList titles;           // every dialog shown, in order
    QStringList directories;
    int printerSetups = 0;
    bool printerAnswer = true;

    QString openFileName(QWidget*, const QString& title, const QString& directory,
                         const QString&) override {
        return take(title, directory);
    }
    QString saveFileName(QWidget*, const QString& title, const QString& directory, const QString&,
                         const QString&) override {
        return take(title, directory);
    }
    bool printerSetup(QWidget*, QPrinter&) override {
        ++printerSetups;
        return printerAnswer;
    }

  private:
    QString take(const QString& title, const QString& directory) {
        titles << title;
        directories << directory;
        if (answers.empty()) return {};
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

inline bool WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

inline QByteArray ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace sarvel::testing
