# Counts the library's entries and names the newest. Run at launch, it names the automation and the event.
if [[ -z ${TAVRINE_LIBRARY_PATH-} ]]; then
  print -u2 "No library was given."
  exit 1
fi
if [[ -n ${TAVRINE_AUTOMATION_ID-} ]]; then
  print -r -- "Launch report for ${TAVRINE_AUTOMATION_ID} (event ${TAVRINE_EVENT_ID-none})"
else
  print -r -- "Launch report"
fi
cd -- $TAVRINE_LIBRARY_PATH || exit 1
entries=(**/*.md(N.om))
print -r -- "${#entries} entries"
if (( ${#entries} )); then
  print -r -- "Newest: ${entries[1]}"
fi
