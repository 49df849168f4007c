// Decomposition of accented characters and ligatures, for scripts that compare or simplify
// texts.
#pragma once

namespace molt {

// A new UTF-8 text (from malloc; the caller frees it): every precomposed character replaced
// by its canonical decomposition (base character, then combining marks; Hangul syllables into
// their jamo), then every ligature expanded into its letters ("æ" into "ae", "ﬁ" into "fi").
// Invalid bytes are kept unchanged.
char* DecomposeUtf8(const char* text);

}  // namespace molt
