#pragma once

#include "core/localization/app_language.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace quillora::l10n {

// The preference entry that keeps the user's interface language: a language code, or "auto".
inline constexpr char kLanguagePreferenceKey[] = "quillora.language.app";

// Where the user's choice of interface language is kept between runs. None means automatic.
class LanguagePreferenceStore {
public:
    virtual ~LanguagePreferenceStore() = default;

    // The stored choice; none for automatic.
    [[nodiscard]] virtual std::optional<AppLanguage> read() const = 0;
    // Stores a choice (none for automatic); completes once it is stored.
    virtual QCoro::Task<> write(std::optional<AppLanguage> language) = 0;
};

// The choice for this run only.
class InMemoryLanguagePreferenceStore final : public LanguagePreferenceStore {
public:
    [[nodiscard]] std::optional<AppLanguage> read() const override { return m_language; }
    QCoro::Task<> write(std::optional<AppLanguage> language) override;

private:
    std::optional<AppLanguage> m_language;
};

// The choice kept in the user's settings under kLanguagePreferenceKey. A missing entry, "auto" and any text
// that names no language read as automatic.
class SharedPrefsLanguagePreferenceStore final : public LanguagePreferenceStore {
public:
    explicit SharedPrefsLanguagePreferenceStore(std::unique_ptr<QSettings> settings);
    ~SharedPrefsLanguagePreferenceStore() override;

    [[nodiscard]] std::optional<AppLanguage> read() const override;
    QCoro::Task<> write(std::optional<AppLanguage> language) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

// The store the entry point installs: a SharedPrefsLanguagePreferenceStore over the settings `open` gives, or,
// when opening throws or the settings report an error, an InMemoryLanguagePreferenceStore after the log line
// "Language preference unavailable (using automatic): " and the error.
[[nodiscard]] std::shared_ptr<LanguagePreferenceStore> openLanguagePreferenceStore(
    const std::function<std::unique_ptr<QSettings>()>& open);

} // namespace quillora::l10n
