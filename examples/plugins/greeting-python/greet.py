"""Greets the person the plugin's settings name, in the greeting they choose."""
import json
import sys

context = json.load(sys.stdin)
settings = context["configuration"]
line = f"{settings.get('greeting') or 'Hello'}, {settings.get('name') or 'world'}!"
if settings.get("shout", "false").lower() == "true":
    line = line.upper()
print(line)
