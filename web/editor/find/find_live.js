// Find as the user types: once the query or an option has not changed for a short
// pause, the search runs and marks its matches, so that nothing is searched for at
// every key of a word being typed.
const PAUSE_MS = 250;

// The typed search of one dialog: `search` runs once the typing pauses.
export function createLiveFind(search) {
  let timer = 0;
  return {
    // The query changed: the search runs once the typing pauses.
    findAsTyped() {
      clearTimeout(timer);
      timer = setTimeout(() => {
        timer = 0;
        search();
      }, PAUSE_MS);
    },
    // A search of the user's own (Find Next) takes the waiting one's place.
    cancel() {
      clearTimeout(timer);
      timer = 0;
    },
    // Whether a search is waiting for the pause (for tests and automation).
    pending: () => timer !== 0,
  };
}
