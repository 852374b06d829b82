// The design in the page's address (its fragment), so that a link
// reproduces it: the page's own compact encoding of its settings, not a file
// format. docs/web.md gives the grammar:
//
//   #peq1/48000/1/0/2,30,0,42.43,0.5/~0,1000,-3,700,2
//    version, rate, level rule, requested gain, then per band (~ = off):
//    kind, freq_hz, gain_db, bw_hz, q; "faithful" after the gain for the
//    faithful rounding (absent: the nearest)
//
// Numbers are written as Number#toString writes them (the shortest decimal
// that reads back to the same double), -0 as "-0", so that a link gives the
// same doubles bit for bit and therefore the same words.
import { LEVEL } from './peq.js';

export const ADDRESS_VERSION = 'peq1';
const BAND_FIELDS = ['freq_hz', 'gain_db', 'bw_hz', 'q'];
const FIELD_WORDS = { freq_hz: 'frequency', gain_db: 'gain', bw_hz: 'bandwidth', q: 'Q' };

// What Number#toString writes, and the decimals a person may type instead;
// Number() alone would also take "", " 1" and "0x10".
const DECIMAL = /^-?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$|^-?Infinity$|^NaN$/;
const INTEGER = /^(?:0|[1-9]\d*)$/;

function numberText(value) {
  return Object.is(value, -0) ? '-0' : String(value);
}

// The address (without '#') of `settings` ({ sample_rate, level_rule,
// gain_db, bands: [{ kind, freq_hz, gain_db, bw_hz, q, on }] }).
export function encodeAddress(settings) {
  const parts = [ADDRESS_VERSION, numberText(settings.sample_rate), String(settings.level_rule),
    numberText(settings.gain_db)];
  if (settings.rounding === 'faithful') parts.push('faithful');
  for (const band of settings.bands) {
    const fields = [String(band.kind), ...BAND_FIELDS.map((name) => numberText(band[name]))];
    parts.push(`${band.on ? '' : '~'}${fields.join(',')}`);
  }
  return parts.join('/');
}

class AddressError extends Error {}

function decimal(text, what) {
  if (!DECIMAL.test(text)) throw new AddressError(`${what} "${text}" is not a number`);
  return Number(text);
}

function integer(text, what) {
  if (!INTEGER.test(text)) throw new AddressError(`${what} "${text}" is not a whole number`);
  return Number(text);
}

// Reads an address (location.hash, with or without its '#'):
// { settings } or { error: the reason, in words }. `kinds` is the module's
// kind table (a Map by kind number), `rates` the library's rates
// (peq.rates), `bandsMax` the most bands a design has (peq.bandsMax).
export function decodeAddress(address, { kinds, rates, bandsMax }) {
  try {
    let text = address.startsWith('#') ? address.slice(1) : address;
    try {
      text = decodeURIComponent(text);
    } catch {
      throw new AddressError('it holds a % that is not followed by two hex digits of UTF-8');
    }
    const parts = text.split('/');
    if (parts[0] !== ADDRESS_VERSION) {
      throw new AddressError(/^peq\d+$/.test(parts[0])
        ? `it is a design of version ${parts[0]}, and this page reads ${ADDRESS_VERSION}`
        : `it does not begin with ${ADDRESS_VERSION}/`);
    }
    if (parts.length < 4) throw new AddressError('it ends before the sample rate, level rule and requested gain');
    const sample_rate = decimal(parts[1], 'the sample rate');
    if (!rates.includes(sample_rate)) {
      throw new AddressError(`the sample rate ${parts[1]} is not one of ${rates.join(', ')} Hz`);
    }
    const level_rule = integer(parts[2], 'the level rule');
    if (!Object.values(LEVEL).includes(level_rule)) {
      throw new AddressError(`the level rule ${parts[2]} is not one of ${Object.values(LEVEL).join(', ')}`);
    }
    const gain_db = decimal(parts[3], 'the requested gain');
    const faithful = parts[4] === 'faithful';
    const bandTexts = parts.slice(faithful ? 5 : 4);
    if (bandTexts.length > bandsMax) throw new AddressError(`it has ${bandTexts.length} bands, at most ${bandsMax}`);
    const bands = bandTexts.map((bandText, k) => {
      const what = `band ${k + 1}`;
      const on = !bandText.startsWith('~');
      const fields = (on ? bandText : bandText.slice(1)).split(',');
      if (fields.length !== 1 + BAND_FIELDS.length) {
        throw new AddressError(`${what} has ${fields.length} fields, not ${1 + BAND_FIELDS.length} ` +
          '(kind, frequency, gain, bandwidth, Q)');
      }
      const kind = integer(fields[0], `${what}: the kind`);
      if (!kinds.has(kind)) throw new AddressError(`${what}: kind ${kind} is not one the library designs`);
      const band = { kind };
      BAND_FIELDS.forEach((name, i) => { band[name] = decimal(fields[i + 1], `${what}: the ${FIELD_WORDS[name]}`); });
      band.on = on;
      return band;
    });
    // Only a faithful design names its rounding (the nearest is the default).
    return { settings: { sample_rate, level_rule, gain_db, ...(faithful ? { rounding: 'faithful' } : {}), bands } };
  } catch (error) {
    if (error instanceof AddressError) return { error: error.message };
    throw error;
  }
}
