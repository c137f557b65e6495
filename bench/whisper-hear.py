"""The second ear of bench-intelligibility.sh: a Whisper model (transformers, on the CPU) transcribes
each recording whole, as one long-form pass, and its English text normaliser rewrites the book's
sentences and what it heard alike (numbers as digits, "Mr." as "mister", British spelling as
American), so that only a word heard wrong counts.
Usage: python whisper-hear.py MODEL BOOK BOOK-OUT WAV TEXT-OUT [WAV TEXT-OUT]...
  BOOK: the sentences, one a line; BOOK-OUT gets them normalised, one a line; each WAV (16 kHz
  mono) is transcribed into its TEXT-OUT, normalised.
"""
import sys

import soundfile
import torch
from transformers import WhisperForConditionalGeneration, WhisperProcessor


def main():
    model_name, book, book_out, *pairs = sys.argv[1:]
    processor = WhisperProcessor.from_pretrained(model_name)
    model = WhisperForConditionalGeneration.from_pretrained(model_name).eval()
    normalize = processor.tokenizer.normalize
    with open(book) as lines, open(book_out, "w") as out:
        for line in lines:
            out.write(normalize(line) + "\n")
    for wav, text_out in zip(pairs[0::2], pairs[1::2]):
        audio, rate = soundfile.read(wav, dtype="float32")
        if rate != 16000:
            raise SystemExit(f"{wav}: {rate} Hz, Whisper hears 16000 Hz")
        features = processor(audio, sampling_rate=rate, return_tensors="pt", truncation=False,
                             padding="longest", return_attention_mask=True)
        # Each 30 s window on its own (no earlier text as a prompt): a wrong window cannot drag
        # the next into the same mistake.
        with torch.inference_mode():
            ids = model.generate(features.input_features, attention_mask=features.attention_mask,
                                 language="en", task="transcribe", return_timestamps=True,
                                 condition_on_prev_tokens=False)
        heard = processor.batch_decode(ids, skip_special_tokens=True)[0]
        with open(text_out, "w") as out:
            out.write(normalize(heard) + "\n")


if __name__ == "__main__":
    main()
