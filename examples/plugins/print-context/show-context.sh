# Prints what Tavrine hands this command: its variables, then the run context from standard input.
print -r -- "Run ${TAVRINE_RUN_ID} of ${TAVRINE_PLUGIN_ID} ${TAVRINE_PLUGIN_VERSION}, command ${TAVRINE_COMMAND_ID} (${TAVRINE_TRIGGER})"
if [[ -n ${TAVRINE_LIBRARY_PATH-} ]]; then
  print -r -- "Library: ${TAVRINE_LIBRARY_PATH}"
fi
print -r -- "Context:"
cat
print
