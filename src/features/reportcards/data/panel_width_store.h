#pragma once

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QSettings;

namespace quillora::reportcards {

// The preference entry of the class cards viewer's side panel width.
inline constexpr char kClassCardsPanelWidthKey[] = "class_cards_panel_width";

// Where the class cards viewer keeps the width of its side panel between uses, in logical pixels.
class PanelWidthStore {
public:
    virtual ~PanelWidthStore() = default;
    // The stored width, or none when there is none (or it is not a number).
    virtual QCoro::Task<std::optional<double>> read() = 0;
    virtual QCoro::Task<> write(double width) = 0;
};

// The width for this run only.
class InMemoryPanelWidthStore final : public PanelWidthStore {
public:
    explicit InMemoryPanelWidthStore(std::optional<double> stored = std::nullopt)
        : m_stored(stored)
    {
    }
    QCoro::Task<std::optional<double>> read() override;
    QCoro::Task<> write(double width) override;
    std::optional<double> stored() const { return m_stored; }

private:
    std::optional<double> m_stored;
};

// The width in the user's settings under kClassCardsPanelWidthKey.
class SettingsPanelWidthStore final : public PanelWidthStore {
public:
    explicit SettingsPanelWidthStore(std::unique_ptr<QSettings> settings);
    ~SettingsPanelWidthStore() override;
    QCoro::Task<std::optional<double>> read() override;
    QCoro::Task<> write(double width) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace quillora::reportcards
