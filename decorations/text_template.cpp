#include "decorations/text_template.h"

namespace lumaren {

namespace {

constexpr const wchar_t* kPlaceholderTexts[kPlaceholderCount] = {
    L"{RUNNINGMIN}",   L"{RUNNINGSEC}",  L"{RUNNINGMSEC}", L"{CURRENTYEAR}", L"{CURRENTMONTH}",
    L"{CURRENTDAY}",   L"{CURRENTHOUR}", L"{CURRENTMIN}",  L"{CURRENTSEC}",  L"{CURRENTMSEC}",
};

constexpr REFERENCE_TIME kJustUnderMillisecond = 9999;
constexpr REFERENCE_TIME kJustUnderSecond = 9999999;
constexpr REFERENCE_TIME kJustUnderMinute = 599999999;
constexpr REFERENCE_TIME kJustUnderHour = 35999999999LL;

}  // namespace

const wchar_t* PlaceholderText(Placeholder placeholder) noexcept {
    return kPlaceholderTexts[static_cast<size_t>(placeholder)];
}

void ReplaceAll(std::wstring& text, const std::wstring& what, const std::wstring& with) {
    if (what.empty()) return;
    size_t at = text.find(what);
    while (at != std::wstring::npos) {
        text.replace(at, what.size(), with);
        at = text.find(what, at + with.size());
    }
}

std::wstring ZeroPadded(long long value, int digits) {
    const bool negative = value < 0;
    const unsigned long long magnitude =
        negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::wstring number = std::to_wstring(magnitude);
    if (number.size() < static_cast<size_t>(digits))
        number.insert(0, static_cast<size_t>(digits) - number.size(), L'0');
    return negative ? L"-" + number : number;
}

bool TextTemplate::Parse(const std::wstring& text) {
    bool any = false;
    for (size_t i = 0; i < kPlaceholderCount; ++i) {
        present_[i] = text.find(kPlaceholderTexts[i]) != std::wstring::npos;
        any = any || present_[i];
    }
    lastExpansionTime_ = 0;
    using P = Placeholder;
    if (Has(P::RunningMsec) || Has(P::CurrentMsec))
        refreshInterval_ = kJustUnderMillisecond;
    else if (Has(P::RunningSec) || Has(P::CurrentSec))
        refreshInterval_ = kJustUnderSecond;
    else if (Has(P::RunningMin) || Has(P::CurrentMin))
        refreshInterval_ = kJustUnderMinute;
    else if (Has(P::CurrentHour))
        refreshInterval_ = kJustUnderHour;
    else
        refreshInterval_ = kJustUnderMillisecond;
    return any;
}

bool TextTemplate::DueAt(REFERENCE_TIME t) const noexcept {
    return t == 0 || lastExpansionTime_ == 0 || t - lastExpansionTime_ >= refreshInterval_;
}

bool TextTemplate::UsesLocalTime() const noexcept {
    for (size_t i = static_cast<size_t>(Placeholder::CurrentYear); i < kPlaceholderCount; ++i)
        if (present_[i]) return true;
    return false;
}

bool TextTemplate::Expand(std::wstring& text, REFERENCE_TIME t) {
    if (!DueAt(t)) return false;
    SYSTEMTIME local{};
    if (UsesLocalTime()) GetLocalTime(&local);
    Rebuild(text, t, UsesLocalTime() ? &local : nullptr);
    return true;
}

bool TextTemplate::Expand(std::wstring& text, REFERENCE_TIME t, const SYSTEMTIME& localTime) {
    if (!DueAt(t)) return false;
    Rebuild(text, t, &localTime);
    return true;
}

void TextTemplate::Rebuild(std::wstring& text, REFERENCE_TIME t, const SYSTEMTIME* local) {
    lastExpansionTime_ = t;
    using P = Placeholder;
    auto replace = [&](P p, long long value, int digits) {
        if (Has(p)) ReplaceAll(text, PlaceholderText(p), ZeroPadded(value, digits));
    };
    if (Has(P::RunningMin) || Has(P::RunningSec) || Has(P::RunningMsec)) {
        replace(P::RunningMin, t / 600000000, 2);
        replace(P::RunningSec, (t % 600000000) / 10000000, 2);
        replace(P::RunningMsec, (t % 10000000) / 10000, 3);
    }
    if (local && UsesLocalTime()) {
        replace(P::CurrentYear, local->wYear, 4);
        replace(P::CurrentMonth, local->wMonth, 2);
        replace(P::CurrentDay, local->wDay, 2);
        replace(P::CurrentHour, local->wHour, 2);
        replace(P::CurrentMin, local->wMinute, 2);
        replace(P::CurrentSec, local->wSecond, 2);
        replace(P::CurrentMsec, local->wMilliseconds, 3);
    }
    lastText_ = text;
}

}  // namespace lumaren
