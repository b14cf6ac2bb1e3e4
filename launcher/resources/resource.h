#pragma once

// The launcher dialog's template: an empty 320 x 200 dialog the skin is painted on.
#define IDD_KICKOFF_DIALOG 102
#define IDI_KICKOFF 128
