// The fit in a Web Worker: the module loaded here once, each message
// { measurement, target, options } fitted by the library's peq_fit
// (peq_fit.js), its progress posted as { progress } while it runs and its
// outcome as { done } ({ fit } or { message, code }). The page ends the
// worker to cancel a fit (a worker busy in peq_fit reads no message until it
// returns) and starts another for the next.
import { loadPeq } from './peq.js';
import { PeqFit } from './peq_fit.js';

const fitter = loadPeq().then((peq) => new PeqFit(peq));

self.addEventListener('message', async ({ data }) => {
  const fit = await fitter;
  const done = fit.fit(data.measurement, data.target, data.options, (fraction) => {
    self.postMessage({ progress: fraction });
    return false;
  });
  self.postMessage({ done });
});
