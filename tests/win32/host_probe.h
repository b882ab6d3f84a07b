#pragma once

// The fake engine's first-frame message to its view window.
#define HOST_PROBE_FRAME_MESSAGE (WM_APP + 7)
