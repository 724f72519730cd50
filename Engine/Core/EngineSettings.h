#pragma once
// Process-wide engine values that several facilities read.

// The near clipping plane in centimetres; the renderer projects with it.
inline float GNearClippingPlane = 10.0f;
