# Reads a message file as a mail program would (Python's email package) and prints what it found
# as JSON: the header names in order, the decoded subject, the body's charset and decoded text.
import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as source:
    message = email.message_from_binary_file(source, policy=email.policy.default)
print(json.dumps({
    "headers": [name for name, _ in message.items()],
    "values": {name: str(value) for name, value in message.items()},
    "subject": str(message["Subject"]),
    "charset": message.get_content_charset(),
    "body": message.get_content().replace("\r\n", "\n"),
}))
