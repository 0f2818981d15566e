#!/usr/bin/env python3
"""Writes a small whisper.cpp model (legacy ggml file format) with random weights, for tests and
benchmarks that must run the real load-and-transcribe path without the shipped model.

The transcript such a model produces is meaningless; what matters is that whisper.cpp loads it and
decodes with it the way it does a real model. Two details make that work:
  * the vocabulary holds the token " " (whisper.cpp looks it up whenever blank output is
    suppressed and throws without it);
  * the last state channel is an "end-of-text switch": zero in every token embedding but
    <|endoftext|>'s and switched on in the decoder's positional embedding from position
    --eot-after, so each 30 s window decodes only a few tokens instead of hundreds.

File layout (little-endian): u32 magic "ggml"; 11 x i32 hyper-parameters (n_vocab, n_audio_ctx,
n_audio_state, n_audio_head, n_audio_layer, n_text_ctx, n_text_state, n_text_head, n_text_layer,
n_mels, ftype); i32 n_mel, i32 n_fft, f32 mel filters; i32 token count, then u32 length + bytes per
token; then every tensor: i32 n_dims, i32 name length, i32 type (0 f32, 1 f16), i32 dims (fastest
first), name, raw data.

Standard library only; the output depends only on the arguments (including --seed).
"""
import argparse
import math
import random
import struct
import sys

F32, F16 = 0, 1
MAGIC = 0x67676D6C
N_AUDIO_CTX = 1500   # 30 s of mel frames after the stride-2 convolution
N_TEXT_CTX = 448
N_FFT_BINS = 201


def mel_filters(n_mels, sample_rate=16000, n_fft=400):
    """Triangular filters on the Slaney mel scale, area-normalised; n_mels rows of N_FFT_BINS."""
    f_sp, min_log_hz = 200.0 / 3, 1000.0
    min_log_mel, logstep = min_log_hz / f_sp, math.log(6.4) / 27.0

    def to_mel(hz):
        return min_log_mel + math.log(hz / min_log_hz) / logstep if hz >= min_log_hz else hz / f_sp

    def to_hz(mel):
        return min_log_hz * math.exp(logstep * (mel - min_log_mel)) if mel >= min_log_mel else mel * f_sp

    bins = [k * sample_rate / n_fft for k in range(N_FFT_BINS)]
    top = to_mel(sample_rate / 2)
    edges = [to_hz(top * i / (n_mels + 1)) for i in range(n_mels + 2)]
    rows = []
    for m in range(n_mels):
        lo, mid, hi = edges[m], edges[m + 1], edges[m + 2]
        scale = 2.0 / (hi - lo)
        rows += [scale * max(0.0, min((f - lo) / (mid - lo), (hi - f) / (hi - mid))) for f in bins]
    return rows


def vocabulary(count):
    """Byte tokens for 0..255 (printable ASCII as itself, others as '<0xNN>' so output stays
    UTF-8), then unique ' '-prefixed syllable words."""
    syllables = [c + v for c in "bdfgklmnprstvz" for v in "aeiou"]
    tokens = []
    for i in range(min(count, 256)):
        tokens.append(bytes([i]) if 32 <= i < 127 else b"<0x%02X>" % i)
    for i in range(256, count):
        n, word = i - 255, []
        while n > 0:
            n -= 1
            word.append(syllables[n % len(syllables)])
            n //= len(syllables)
        tokens.append((" " + "".join(word)).encode())
    return tokens


class ModelWriter:
    def __init__(self, out, rng, wtype, std):
        self.out, self.rng, self.wtype, self.std = out, rng, wtype, std

    def tensor(self, name, shape, ttype, values=None, fill=None, std=None):
        count = 1
        for d in shape:
            count *= d
        if values is None:
            if fill is not None:
                values = [fill] * count
            else:
                gauss, sd = self.rng.gauss, self.std if std is None else std
                values = [gauss(0.0, sd) for _ in range(count)]
        assert len(values) == count, name
        encoded = name.encode()
        self.out.write(struct.pack("<iii", len(shape), len(encoded), ttype))
        self.out.write(struct.pack("<%di" % len(shape), *shape))
        self.out.write(encoded)
        self.out.write(struct.pack("<%d%s" % (count, "e" if ttype == F16 else "f"), *values))

    def layer_norm(self, prefix, size):
        self.tensor(prefix + ".weight", [size], F32, fill=1.0)
        self.tensor(prefix + ".bias", [size], F32, fill=0.0)

    def attention(self, prefix, size):
        for part, has_bias in (("query", True), ("key", False), ("value", True), ("out", True)):
            self.tensor("%s.%s.weight" % (prefix, part), [size, size], self.wtype)
            if has_bias:
                self.tensor("%s.%s.bias" % (prefix, part), [size], F32, fill=0.0)

    def block(self, prefix, size, cross):
        self.layer_norm(prefix + ".attn_ln", size)
        self.attention(prefix + ".attn", size)
        if cross:
            self.layer_norm(prefix + ".cross_attn_ln", size)
            self.attention(prefix + ".cross_attn", size)
        self.layer_norm(prefix + ".mlp_ln", size)
        self.tensor(prefix + ".mlp.0.weight", [size, 4 * size], self.wtype)
        self.tensor(prefix + ".mlp.0.bias", [4 * size], F32, fill=0.0)
        self.tensor(prefix + ".mlp.2.weight", [4 * size, size], self.wtype)
        self.tensor(prefix + ".mlp.2.bias", [size], F32, fill=0.0)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--state", type=int, default=64, help="audio and text state size")
    ap.add_argument("--heads", type=int, default=2)
    ap.add_argument("--audio-layers", type=int, default=1)
    ap.add_argument("--text-layers", type=int, default=1,
                    help="2 makes whisper.cpp take the model for a distilled one without timestamps")
    ap.add_argument("--mels", type=int, default=80)
    ap.add_argument("--vocab", type=int, default=51864, help="51864 English-only, 51865 multilingual")
    ap.add_argument("--std", type=float, default=0.02, help="spread of the random weight matrices")
    ap.add_argument("--embd-std", type=float, default=2.0, help="spread of the token embeddings")
    ap.add_argument("--pos-std", type=float, default=6.0,
                    help="spread of the decoder positions (above --embd-std, so tokens vary with position)")
    ap.add_argument("--eot-after", type=int, default=8, help="decoder position from which end-of-text wins")
    ap.add_argument("--seed", type=int, default=1234)
    ap.add_argument("--header-only", action="store_true",
                    help="stop after the vocabulary (whisper.cpp takes such a file for an empty test model)")
    args = ap.parse_args()
    if args.state % args.heads:
        ap.error("--state must be a multiple of --heads")

    rng = random.Random(args.seed)
    size, n_vocab = args.state, args.vocab
    multilingual = n_vocab >= 51865
    n_file_tokens = 50257 if multilingual else 50256  # whisper.cpp adds the special tokens itself
    eot = n_file_tokens

    with open(args.out, "wb") as out:
        out.write(struct.pack("<I", MAGIC))
        out.write(struct.pack("<11i", n_vocab, N_AUDIO_CTX, size, args.heads, args.audio_layers,
                              N_TEXT_CTX, size, args.heads, args.text_layers, args.mels, F16))
        filters = mel_filters(args.mels)
        out.write(struct.pack("<ii", args.mels, N_FFT_BINS))
        out.write(struct.pack("<%df" % len(filters), *filters))
        tokens = vocabulary(n_file_tokens)
        out.write(struct.pack("<i", len(tokens)))
        for token in tokens:
            out.write(struct.pack("<I", len(token)) + token)
        if not args.header_only:
            w = ModelWriter(out, rng, F16, args.std)
            w.tensor("encoder.positional_embedding", [size, N_AUDIO_CTX], F32, std=0.5)
            w.tensor("encoder.conv1.weight", [3, args.mels, size], F16, std=0.1)
            w.tensor("encoder.conv1.bias", [1, size], F32, fill=0.0)
            w.tensor("encoder.conv2.weight", [3, size, size], F16, std=0.1)
            w.tensor("encoder.conv2.bias", [1, size], F32, fill=0.0)
            for i in range(args.audio_layers):
                w.block("encoder.blocks.%d" % i, size, cross=False)
            w.layer_norm("encoder.ln_post", size)

            gauss = rng.gauss
            positions = []
            for p in range(N_TEXT_CTX):
                row = [gauss(0.0, args.pos_std) for _ in range(size - 1)]
                positions += row + [100.0 if args.eot_after and p >= args.eot_after else 0.0]
            embeddings = []
            for t in range(n_vocab):
                if args.eot_after and t == eot:
                    embeddings += [0.0] * (size - 1) + [20.0]
                else:
                    embeddings += [gauss(0.0, args.embd_std) for _ in range(size - 1)] + [0.0]
            w.tensor("decoder.positional_embedding", [size, N_TEXT_CTX], F32, values=positions)
            w.tensor("decoder.token_embedding.weight", [size, n_vocab], F16, values=embeddings)
            for i in range(args.text_layers):
                w.block("decoder.blocks.%d" % i, size, cross=True)
            w.layer_norm("decoder.ln", size)
        written = out.tell()
    print("wrote %s: %d bytes (%s%s)" % (args.out, written, "multilingual" if multilingual else "English-only",
                                          ", header only" if args.header_only else ""), file=sys.stderr)


if __name__ == "__main__":
    main()
