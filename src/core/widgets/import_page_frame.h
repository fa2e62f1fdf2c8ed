#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quillora::widgets {

// The frame both spreadsheet imports share: the title, a card that explains the expected columns with one chip
// per header, the template and file buttons, the last result in bold, and, while there is a preview, its summary
// with the import button above the preview table. The page owns the state and sets what the frame shows.
class ImportPageFrame : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString title;
        QString howToTitle;
        QString howToBody;
        QStringList headerLabels;
        QString note; // empty: none
        QString templateButton;
        QString chooseButton; // before a file was read
    };

    explicit ImportPageFrame(QWidget* parent = nullptr);

    // A frame filling `page`, whose file, import and template buttons run the page's steps.
    static ImportPageFrame* fill(QWidget* page, std::function<void()> chooseFile, std::function<void()> import,
        std::function<void()> downloadTemplate);
    // What the page holds: the file read, whether an import runs, the last result.
    void setState(const std::optional<QString>& fileName, bool busy, const std::optional<QString>& message);

    void setTexts(const Texts& texts);
    // The file button shows the name once a file was read.
    void setFileName(const std::optional<QString>& name);
    // While busy the file and import buttons are disabled and the import button turns a progress mark.
    void setBusy(bool busy);
    void setMessage(const std::optional<QString>& message);
    // The summary, the import button's label and whether it may be pressed (when not busy), and the table,
    // which the frame takes; a null table hides all three.
    void setPreview(const QString& summary, const QString& importLabel, bool importEnabled, QWidget* table);

    QPushButton* templateButton() const { return m_template; }
    QPushButton* fileButton() const { return m_file; }
    QPushButton* importButton() const { return m_import; }

Q_SIGNALS:
    void templateRequested();
    void fileRequested();
    void importRequested();

private:
    void refreshButtons();

    QLabel* m_title;
    QLabel* m_howToTitle;
    QLabel* m_howToBody;
    QWidget* m_chips;
    QLabel* m_note;
    QPushButton* m_template;
    QPushButton* m_file;
    QLabel* m_message;
    QWidget* m_previewBar;
    QLabel* m_summary;
    QPushButton* m_import;
    QVBoxLayout* m_tableSlot;
    QWidget* m_table = nullptr;
    QString m_chooseText;
    std::optional<QString> m_fileName;
    bool m_busy = false;
    bool m_importEnabled = false;
};

// Offers the import template for saving under `fileName` through the page's file saver, and says `savedText` once
// it is written.
void saveImportTemplate(QWidget* page, const QString& fileName, const QByteArray& bytes, const QString& savedText);

// A preview row's status cell: the problem in the error colour, else "Imported" (muted) for a row written, else
// "Ready" in the primary colour; semi-bold.
QWidget* makeImportStatusCell(const std::optional<QString>& problem, bool imported, const QString& readyText);
// The same status as text, for the table's search.
QString importStatusText(const std::optional<QString>& problem, bool imported, const QString& readyText);

} // namespace quillora::widgets
