// The word block as text: 16-bit words in hex, four digits each, the stage
// count on the first line, one line per stage (b0, b1, b2, a1, a2 as
// high/low pairs) and the output gain's two words on the last.
export function wordLines(result) {
  const hex = (w) => (w & 0xffff).toString(16).toUpperCase().padStart(4, '0');
  const words = Array.from(result.words.subarray(0, result.word_count), hex);
  const stages = (result.word_count - 3) / 10;
  const lines = [words[0]];
  for (let s = 0; s < stages; ++s) lines.push(words.slice(1 + 10 * s, 11 + 10 * s).join(' '));
  lines.push(words.slice(1 + 10 * stages).join(' '));
  return lines;
}
