/*
 * Defines the shared tones as foreground then background, each with the light theme's value before
 * the dark one's.
 */
#include "earnings/SubmissionBadgeTone.h"

#include "theme/Brand.h"

namespace vt {

const SubmissionBadgeTone SubmissionBadgeTone::red{{0x991B1B, 0xFCA5A5}, {0xFEE2E2, 0x3B1219}};
const SubmissionBadgeTone SubmissionBadgeTone::blue{{0x1E40AF, 0x93C5FD}, {0xDBEAFE, 0x172554}};
const SubmissionBadgeTone SubmissionBadgeTone::purple{{0x5B21B6, 0xC4B5FD}, {0xEDE9FE, 0x2E1065}};
const SubmissionBadgeTone SubmissionBadgeTone::sky{{0x075985, 0x7DD3FC}, {0xE0F2FE, 0x0C4A6E}};
const SubmissionBadgeTone SubmissionBadgeTone::green{{0x166534, 0x86EFAC}, {0xDCFCE7, 0x14301F}};
const SubmissionBadgeTone SubmissionBadgeTone::orange{{0x9A3412, 0xFDBA74}, {0xFFEDD5, 0x431407}};
// Taken from Brand instead of spelled out, so a change to its warning colours carries over.
const SubmissionBadgeTone SubmissionBadgeTone::warning{Brand::warn, Brand::warnSoft};

}  // namespace vt
