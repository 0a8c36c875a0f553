#pragma once

// How long the table waits after an edit of the filter field. While a
// filter pass is cheap the table follows every key; once a pass costs about
// as much as the wait between keys, typing would stutter behind it, so the
// table waits for a pause in the typing instead.
inline constexpr int kFilterTypingPauseMs = 250;
inline constexpr double kCheapFilterPassSeconds = 0.040;

// Milliseconds to wait before filtering, by what the last pass took; 0: at once.
constexpr int filterDelayAfterEdit(double lastPassSeconds)
{
    return lastPassSeconds < kCheapFilterPassSeconds ? 0 : kFilterTypingPauseMs;
}
