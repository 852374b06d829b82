// The word block onto the clipboard (or selected, where the browser denies
// the clipboard).
import { wordLines } from './words.js';

export function attachClipboard(page) {
  const { els, state } = page;
  els.copy.addEventListener('click', async () => {
    if (!state.result) return;
    const text = `${wordLines(state.result).join('\n')}\n`;
    try {
      await navigator.clipboard.writeText(text);
      els.copy.textContent = 'Copied';
    } catch {
      const range = document.createRange();
      range.selectNodeContents(els.words);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      els.copy.textContent = 'Selected: press Ctrl+C';
    }
    setTimeout(() => { els.copy.textContent = 'Copy'; }, 1500);
  });
}
