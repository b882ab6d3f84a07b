#pragma once

// The stand-in agent's first-frame message to its window.
#define HOST_PROBE_FRAME_MESSAGE (WM_APP + 7)

// The class of the stand-in agent's window.
inline constexpr const wchar_t* kProbeMainClassName = L"QuillareneAgentProbeWindow";
