#!/usr/bin/python3
"""Writes the reminder sounds Pelora ships: short WAV files (16-bit mono PCM, which QSoundEffect
plays) made from sine tones here, so they are our own and carry Pelora's licence.

usage: makeSounds.py FOLDER
"""
import math
import os
import struct
import sys
import wave

RATE = 22050


def tone(frequency, seconds, volume=0.5, partials=((1.0, 1.0),), decay=4.0, attack=0.005):
    """A struck tone: partials (multiple, weight) over frequency, fading exponentially."""
    samples = []
    count = int(RATE * seconds)
    total = sum(weight for _, weight in partials)
    for n in range(count):
        t = n / RATE
        envelope = min(1.0, t / attack) * math.exp(-decay * t)
        value = sum(weight * math.sin(2 * math.pi * frequency * multiple * t) for multiple, weight in partials)
        samples.append(volume * envelope * value / total)
    return samples


def silence(seconds):
    return [0.0] * int(RATE * seconds)


def mix(*parts):
    """Plays the parts at once, each (offset in seconds, samples)."""
    length = max(int(offset * RATE) + len(samples) for offset, samples in parts)
    out = [0.0] * length
    for offset, samples in parts:
        start = int(offset * RATE)
        for i, value in enumerate(samples):
            out[start + i] += value
    return out


BELL = ((1.0, 1.0), (2.0, 0.5), (3.0, 0.25), (4.2, 0.12))

SOUNDS = {
    # Two notes falling a third, like a door chime: the default of new reminders.
    "Chime": mix((0.0, tone(880.0, 1.2, 0.45, BELL, 3.0)), (0.35, tone(698.5, 1.4, 0.45, BELL, 2.6))),
    # One bell stroke that rings out.
    "Bell": tone(659.3, 2.0, 0.55, ((1.0, 1.0), (2.76, 0.45), (5.4, 0.2), (8.9, 0.08)), 1.8),
    # Three short beeps, for a reminder that must not be missed.
    "Beeps": tone(1046.5, 0.12, 0.4, decay=2.0) + silence(0.08) + tone(1046.5, 0.12, 0.4, decay=2.0)
    + silence(0.08) + tone(1046.5, 0.12, 0.4, decay=2.0),
    # A soft rising pair of notes.
    "Notice": tone(523.3, 0.35, 0.4, BELL, 5.0) + tone(784.0, 0.8, 0.4, BELL, 3.5),
}


def write(path, samples):
    peak = max(1e-9, max(abs(value) for value in samples))
    scale = 0.9 / peak if peak > 0.9 else 1.0
    frames = b"".join(struct.pack("<h", int(max(-1.0, min(1.0, value * scale)) * 32767)) for value in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for name, samples in SOUNDS.items():
        write(os.path.join(folder, name + ".wav"), samples)


if __name__ == "__main__":
    main()
