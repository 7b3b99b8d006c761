#pragma once
// Helpers for the workbench tests: file dialogs and page dialogs answered from a script,
// and reading and writing small files.

#include <QDir>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <vector>

#include "shell/file_dialogs.h"
#include "shell/page_dialogs.h"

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

struct ScriptedPageDialogs : PageDialogs {
    std::deque<PickedFiles> picks;  // empty: the picker is cancelled
    QStringList pickTitles;
    QStringList pickDirectories;
    // The encryption dialog: changes the choices and answers OK (true) or Cancel.
    std::function<bool(EncryptChoices&)> answer = [](EncryptChoices&) { return true; };
    QStringList headings;
    std::vector<EncryptChoices> shown;

    PickedFiles pickFiles(QWidget*, const QString& title, const QString& directory) override {
        pickTitles << title;
        pickDirectories << directory;
        if (picks.empty()) return PickedFiles{directory, {}, {}};
        PickedFiles picked = picks.front();
        picks.pop_front();
        return picked;
    }
    bool encryptOptions(QWidget*, const QString& heading, EncryptChoices& choices) override {
        headings << heading;
        shown.push_back(choices);
        return answer(choices);
    }
};

// The named widget below root; a test that names a widget the window lacks stops at once.
template <typename T>
T* FindChild(const QObject* root, const char* name) {
    T* widget = root->findChild<T*>(name);
    if (widget == nullptr) qFatal("no widget %s", name);
    return widget;
}

inline bool WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

inline QByteArray ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace sarvel::testing
