#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace quillora::template_design {

class TemplateEditorPage;
class BlockSettings;
class BlockStyleSettings;
class StyleSettings;

// The "Elements" tab: the palette groups as tiles (a tap adds, a drag drops onto the canvas), and the column
// chips of the results table the chips act on.
class ElementsPanel final : public QWidget {
    Q_OBJECT
public:
    explicit ElementsPanel(TemplateEditorPage& page, QWidget* parent = nullptr);
    void refresh();

private:
    TemplateEditorPage& m_page;
    QWidget* m_columns = nullptr;
    QVBoxLayout* m_columnsLayout = nullptr;
};

// The editor of one block: the Content / Style switch and, below it, the block's settings or its style. The
// part below the switch is made afresh when the block index, its kind, the page's revision or the switch
// changes, so that its fields reload; otherwise it is given the new values and its fields keep what is typed.
class BlockEditor final : public QWidget {
    Q_OBJECT
public:
    BlockEditor(TemplateEditorPage& page, int index, std::function<void()> refresh, QWidget* parent = nullptr);
    void refresh();
    void setRefresh(std::function<void()> refresh) { m_refresh = std::move(refresh); }
    [[nodiscard]] int index() const { return m_index; }

private:
    TemplateEditorPage& m_page;
    int m_index;
    std::function<void()> m_refresh;
    QWidget* m_body = nullptr;
    QString m_key;
};

// The "Page and style" tab: the selected block's editor under its name, or the page style.
class SettingsPanel final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPanel(TemplateEditorPage& page, QWidget* parent = nullptr);
    void refresh();

private:
    TemplateEditorPage& m_page;
    QWidget* m_shown = nullptr;
    BlockEditor* m_blockEditor = nullptr;
    StyleSettings* m_style = nullptr;
};

// The content of the narrow layout's settings sheet: the selected block's editor, else the page style; it
// shows every change it makes at once.
QWidget* sheetSettings(TemplateEditorPage& page);

} // namespace quillora::template_design
