// The multi-file picker: masks, the selection summary in the name field, OK, All and Cancel.

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "shell_test_support.h"
#include "wipe/gui/file_picker.h"

using namespace sarvel;

// Each test gets a new picker pointed at the shared folder in init and drops it in cleanup, so a
// mask, a selection or a changed folder left by one test never reaches the next.
class PickerTest : public QObject {
    Q_OBJECT

  private:
    // Filled once in initTestCase with seven fileN.txt, notes.qex, README, .hidden and the folder
    // sub holding inner.txt; every count below comes from it: 10 files in all, 7 matching *.txt, 1
    // in sub.
    QTemporaryDir dir_;
    std::unique_ptr<TFileDialog1> picker_;

    // Reads the names in the file list in its display order, so an index into this list is the
    // same row that select() marks.
    QStringList listed() const {
        QStringList names;
        for (int i = 0; i < picker_->FileListBox1->count(); ++i) {
            names << picker_->FileListBox1->item(i)->text();
        }
        return names;
    }
    // Adds rows to the selection without clearing earlier ones, so select({2}) then select({4, 6})
    // leaves three rows selected. The current row moves with NoUpdate so the selection is left as
    // set, and the mouse release on the viewport is the event after which the tests expect the
    // name field to show the summary. rows must not be empty, because last() is called on it.
    void select(const QList<int>& rows) {
        for (int row : rows) picker_->FileListBox1->item(row)->setSelected(true);
        picker_->FileListBox1->setCurrentRow(rows.last(), QItemSelectionModel::NoUpdate);
        QTest::mouseRelease(picker_->FileListBox1->viewport(), Qt::LeftButton);
    }

  private slots:
    // Runs once for the whole class: the 7 numbered files, notes.qex, README and .hidden make the
    // 10 files listed under "*.*", and sub is a folder with a file of its own.
    void initTestCase() {
        for (int i = 0; i < 7; ++i) {
            QVERIFY(sarvel::testing::WriteText(dir_.filePath(QString("file%1.txt").arg(i)), "x"));
        }
        QVERIFY(sarvel::testing::WriteText(dir_.filePath("notes.qex"), "x"));
        QVERIFY(sarvel::testing::WriteText(dir_.filePath("README"), "x"));
        QVERIFY(sarvel::testing::WriteText(dir_.filePath(".hidden"), "x"));
        QVERIFY(QDir(dir_.path()).mkdir("sub"));
        QVERIFY(sarvel::testing::WriteText(dir_.filePath("sub/inner.txt"), "x"));
    }
    // The folder is set before show(), so the first listing the tests see is already of the test
    // folder.
    void init() {
        picker_ = std::make_unique<TFileDialog1>();
        picker_->setDirectory(dir_.path());
        picker_->show();
    }
    void cleanup() { picker_.reset(); }

    // The default mask "*.*" also lists names without a dot and the hidden file, while the folder
    // sub does not appear in the file list.
    void opensOnEveryFileOfTheDirectory() {
        QCOMPARE(picker_->windowTitle(), QString("Select Files"));
        QCOMPARE(picker_->Edit1->text(), QString("*.*"));
        QCOMPARE(listed().size(), 10);  // names without a dot and hidden files too
        QVERIFY(listed().contains("README") && listed().contains(".hidden"));
        QVERIFY(!listed().contains("sub"));
        QCOMPARE(picker_->directory(), dir_.path());
    }

    // OK with a mask in the field filters the list and keeps the dialog open. "file?.txt;*.qex" is
    // two masks joined by ";": 7 numbered files plus notes.qex gives 8. An empty field lists all
    // 10 again and still does not close.
    void wildcardFiltersAndStaysOpen() {
        picker_->Edit1->setText("*.txt");
        QTest::mouseClick(picker_->BitBtn1, Qt::LeftButton);
        QVERIFY(picker_->isVisible());
        QCOMPARE(listed().size(), 7);
        picker_->Edit1->setText("file?.txt;*.qex");
        picker_->okPressed();
        QCOMPARE(listed().size(), 8);
        picker_->Edit1->clear();
        picker_->okPressed();
        QVERIFY(picker_->isVisible());
        QCOMPARE(listed().size(), 10);
    }

    // Row 2 stays selected from the first call, so the second call leaves three rows selected and
    // the field reads "3 of 10 files selected". OK accepts with that summary still in the field:
    // fileName() returns the summary text, and selectedNames() returns the chosen names in row
    // order.
    void selectionSummary() {
        select({2});
        QCOMPARE(picker_->Edit1->text(), listed()[2]);
        select({4, 6});
        QCOMPARE(picker_->Edit1->text(), QString("3 of 10 files selected"));
        QTest::mouseClick(picker_->BitBtn1, Qt::LeftButton);
        QCOMPARE(picker_->result(), int(QDialog::Accepted));
        QCOMPARE(picker_->fileName(), QString("3 of 10 files selected"));
        QCOMPARE(picker_->selectedNames(), (QStringList{listed()[2], listed()[4], listed()[6]}));
    }

    // BitBtn2 (All) selects every listed row, so the summary counts 10 of 10 and the names come
    // back in the same order as listed().
    void allSelectsEverything() {
        QTest::mouseClick(picker_->BitBtn2, Qt::LeftButton);
        QCOMPARE(picker_->Edit1->text(), QString("10 of 10 files selected"));
        QCOMPARE(picker_->selectedNames(), listed());
    }

    // Both ways of cancelling, BitBtn3 and Escape, leave fileName() empty, even when a name was
    // typed first.
    void cancelEmptiesTheNameField() {
        select({1, 3});
        QTest::mouseClick(picker_->BitBtn3, Qt::LeftButton);
        QCOMPARE(picker_->result(), int(QDialog::Rejected));
        QCOMPARE(picker_->fileName(), QString());

        // Cancel closed the dialog, so it is shown again before Escape is tried.
        picker_->show();
        picker_->Edit1->setText("typed.txt");
        QTest::keyClick(picker_.get(), Qt::Key_Escape);
        QCOMPARE(picker_->fileName(), QString());
    }

    // A plain file name typed and confirmed with Return accepts at once and comes back unchanged
    // as fileName().
    void typedNameCloses() {
        picker_->Edit1->setText("file1.txt");
        QTest::keyClick(picker_->Edit1, Qt::Key_Return);
        QCOMPARE(picker_->result(), int(QDialog::Accepted));
        QCOMPARE(picker_->fileName(), QString("file1.txt"));
    }

    // Emitting itemActivated stands for a double click: "sub" enters the folder, where only
    // inner.txt is listed, and ".." goes back to the test folder.
    void directoryListChangesDirectory() {
        auto* dirs = picker_->DirectoryListBox1;
        const auto sub = dirs->findItems("sub", Qt::MatchExactly);
        QCOMPARE(sub.size(), 1);
        emit dirs->itemActivated(sub[0]);
        QCOMPARE(picker_->directory(), dir_.filePath("sub"));
        QCOMPARE(listed(), QStringList{"inner.txt"});
        emit dirs->itemActivated(dirs->findItems("..", Qt::MatchExactly)[0]);
        QCOMPARE(picker_->directory(), dir_.path());
    }

    // Paths typed into the name field: folders are entered, masks apply in the folder they
    // name, names come back without "." or "..", and a folder that is not there changes
    // nothing. "@" stands for the test folder.
    void typedPaths_data() {
        QTest::addColumn<QString>("start");  // "" the test folder, "sub" its sub-folder
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<int>("listedCount");
        // The folder part is entered, and only the mask stays in the name field; sub holds one
        // file, so 1 is listed.
        QTest::newRow("folder with mask") << ""
                                          << "sub/*.*" << false << "sub"
                                          << "*.*" << 1;
        // "@" is replaced by the absolute test folder in typedPaths; sub has no .qex file, so the
        // list is empty but the folder still changes.
        QTest::newRow("absolute folder with mask") << ""
                                                   << "@/sub/*.qex" << false << "sub"
                                                   << "*.qex" << 0;
        // From sub, ".." reaches the test folder, where notes.qex is the only .qex file.
        QTest::newRow("up with mask") << "sub"
                                      << "../*.qex" << false << ""
                                      << "*.qex" << 1;
        QTest::newRow("folder name") << ""
                                     << "sub" << false << "sub"
                                     << "*.*" << 1;
        QTest::newRow("folder with slash") << ""
                                           << "sub/" << false << "sub"
                                           << "*.*" << 1;
        QTest::newRow("up") << "sub"
                            << ".." << false << ""
                            << "*.*" << 10;
        // A file name reached through ".." accepts, and it comes back as "file1.txt" with the ".."
        // dropped, while the directory becomes the test folder.
        QTest::newRow("name above") << "sub"
                                    << "../file1.txt" << true << ""
                                    << "file1.txt" << 10;
        // "sub/../sub" resolves to sub, so the directory is sub and the name comes back as plain
        // "inner.txt".
        QTest::newRow("name through ..") << ""
                                         << "sub/../sub/inner.txt" << true << "sub"
                                         << "inner.txt" << 1;
        // The typed text stays in the field as it was, and the folder and its 10 files stay
        // unchanged.
        QTest::newRow("missing folder") << ""
                                        << "missing/*.*" << false << ""
                                        << "missing/*.*" << 10;
    }
    // Starts in the row's folder, types the path and presses Return. When the row expects
    // acceptance the dialog must have closed; otherwise it must still be visible, with the
    // expected folder, field text and file count.
    void typedPaths() {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        // An empty relative name stands for the test folder itself rather than a path built from
        // an empty name.
        const auto where = [this](const QString& relative) {
            return relative.isEmpty() ? dir_.path() : dir_.filePath(relative);
        };
        picker_->setDirectory(where(start));
        // A copy of typed is changed, so the "@" in the row data is left as it is.
        picker_->Edit1->setText(QString(typed).replace("@", dir_.path()));
        QTest::keyClick(picker_->Edit1, Qt::Key_Return);
        QFETCH(bool, accepted);
        QCOMPARE(picker_->result() == QDialog::Accepted, accepted);
        QCOMPARE(picker_->isVisible(), !accepted);
        QFETCH(QString, directory);
        QCOMPARE(picker_->directory(), where(directory));
        QTEST(picker_->fileName(), "nameField");
        QTEST(int(listed().size()), "listedCount");
    }

    // A mask typed with a folder that is not there does not stick to the next folder.
    void folderChangeAfterABadPath() {
        // The path is absolute, into a folder that does not exist; activating sub afterwards must
        // list inner.txt, so the failed path left nothing behind that narrows the listing there.
        picker_->Edit1->setText(dir_.filePath("missing/*.*"));
        picker_->okPressed();
        emit picker_->DirectoryListBox1->itemActivated(
            picker_->DirectoryListBox1->findItems("sub", Qt::MatchExactly)[0]);
        QCOMPARE(listed(), QStringList{"inner.txt"});
    }

    // Compares the two list widths as laid out once the dialog has been shown in init.
    void fileColumnIsTheWider() {
        QVERIFY(picker_->FileListBox1->width() > picker_->DirectoryListBox1->width());
    }
};

QTEST_MAIN(PickerTest)
#include "picker_test.moc"
