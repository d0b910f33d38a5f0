# Lists the library's entries changed in the last day. Run by its schedule, it names the automation.
if [[ -z ${TAVRINE_LIBRARY_PATH-} ]]; then
  print -u2 "No library was given."
  exit 1
fi
if [[ -n ${TAVRINE_AUTOMATION_ID-} ]]; then
  print -r -- "Digest for ${TAVRINE_AUTOMATION_ID} (event ${TAVRINE_EVENT_ID-none})"
else
  print -r -- "Digest"
fi
changed=(${(f)"$(cd -- $TAVRINE_LIBRARY_PATH && find . -mindepth 1 -name '.*' -prune -o -type f -name '*.md' -mtime -1 -print | sort)"})
print -r -- "${#changed} changed in the last day"
for entry in $changed; do
  print -r -- "- ${entry#./}"
done
