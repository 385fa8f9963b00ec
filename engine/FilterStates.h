#pragma once

// One-pole states of a stereo pair.
struct FloatPair
{
    float left = 0.0f;
    float right = 0.0f;
};

// A biquad stage in transposed direct form II, single precision. Coefficients are
// normalised by a0; a1 and a2 enter the difference equation with a minus sign.
// A new stage passes its input through.
struct FloatBiquad
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    float z1 = 0.0f, z2 = 0.0f;

    float process (float x) noexcept
    {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

    void clearState() noexcept { z1 = z2 = 0.0f; }
};

// The one-pole law of every module corner: the corner is limited to 0.45 x sampleRate.
float onePoleCoefficient (float cornerHz, float sampleRate) noexcept;
