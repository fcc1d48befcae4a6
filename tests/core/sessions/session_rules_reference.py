"""Reference model of the session reading rules, for a differential test.

Generates session files full of edge cases into a folder, then reads each file
by the rules in plain Python (whose str.lower, str.isspace, str.strip,
json.dumps and datetime.fromisoformat the counts are defined by) and prints one
JSON line per file with the figures SessionReader must reproduce.

Usage: python3 session_rules_reference.py <folder> <file count> <seed>
       python3 session_rules_reference.py --read <file>...  (figures of given files)
"""
import datetime
import hashlib
import json
import math
import os
import random
import re
import sys
import unicodedata

CODEX_TYPES = {"session_meta", "event_msg", "response_item", "turn_context"}
CLAUDE_TYPES = {"user", "assistant", "system", "file-history-snapshot", "queue-operation"}
CHAT_TYPES = {"vt_conversation", "vt_message"}
CHAT_SOURCES = {"claude_chat", "chatgpt", "gemini", "grok", "deepseek"}
EDIT_TOOLS = {"Edit", "Write", "NotebookEdit", "MultiEdit", "apply_patch", "StrReplace"}
CODEX_CALLS = {"function_call", "custom_tool_call", "local_shell_call"}
CODEX_RESULTS = {"function_call_output", "custom_tool_call_output", "local_shell_call_output"}
MESSAGE_TYPES = {"user", "assistant", "vt_message"}
BOILERPLATE = ("<", "[request interrupted", "caveat: the messages below were generated",
               "this session is being continued from a previous conversation")
MODEL = re.compile(r"^[A-Za-z0-9][A-Za-z0-9._:/@-]{0,99}$")
LETTER_OR_NUMBER = {"Lu", "Ll", "Lt", "Lm", "Lo", "Nd", "Nl", "No"}
LINE_BREAKS = re.compile("\r\n|[\n\x0b\x0c\r\x85\u2028\u2029]")


def string(obj, key):
    value = obj.get(key) if isinstance(obj, dict) else None
    return value if isinstance(value, str) else None


def obj(parent, key):
    value = parent.get(key) if isinstance(parent, dict) else None
    return value if isinstance(value, dict) else None


def first_non_empty(parent, keys):
    for key in keys:
        if string(parent, key):
            return parent[key]
    return None


def is_cursor(record):
    return "type" not in record and string(record, "role") in ("user", "assistant") and obj(record, "message") is not None


def content_text(content):
    if isinstance(content, str):
        return content
    if isinstance(content, list):
        return "\n".join(e if isinstance(e, str) else e["text"] for e in content
                         if isinstance(e, str) or (isinstance(e, dict) and isinstance(e.get("text"), str)))
    return ""


def carries_tool_result(content):
    return isinstance(content, list) and any(isinstance(e, dict) and e.get("type") == "tool_result" for e in content)


def key(text):
    return hashlib.sha256(text.encode("utf-8")).digest()[:16]


def normalized(text, limit):
    out, count, pending = [], 0, False
    for ch in text:
        if count >= limit:
            break
        if ch.isspace():
            pending = pending or count > 0
            continue
        if pending:
            out.append(" ")
            count += 1
        out.append(ch)
        count += 1
        pending = False
    return "".join(out).lower()


def user_query(text):
    start = text.find("<user_query>")
    if start < 0:
        return None
    end = text.find("</user_query>", start + len("<user_query>"))
    return None if end < 0 else text[start + len("<user_query>"):end].strip()


def block_texts(content):
    candidates = []
    if isinstance(content, str):
        candidates = [content]
    elif isinstance(content, list):
        for element in content:
            kind = string(element, "type")
            if kind in ("tool_result", "function_call_output"):
                return None
            if kind in ("text", "input_text") and string(element, "text") is not None:
                candidates.append(element["text"])
    kept = [c for c in candidates if not normalized(c, 400).startswith(BOILERPLATE) or user_query(c) is not None]
    return kept or candidates[:1]


def user_text(record):
    if bool(record.get("isMeta")):
        return None
    kind = record.get("type")
    if kind == "response_item":
        payload = obj(record, "payload")
        if payload is None or payload.get("type") != "message" or payload.get("role") != "user":
            return None
        content = payload.get("content")
    else:
        message = obj(record, "message")
        if message is None:
            return None
        role = message.get("role") if bool(message.get("role")) else record.get("role")
        if role != "user" or not (kind is None or kind in ("user", "vt_message")):
            return None
        content = message.get("content")
    blocks = block_texts(content)
    return "\n".join(blocks) if blocks else None


def opener(text):
    out, after_digit = [], False
    for ch in text:
        if len(out) >= 60:
            break
        digit = unicodedata.category(ch) == "Nd"
        if not digit:
            out.append(ch)
        elif not after_digit:
            out.append("#")
        after_digit = digit
    return "".join(out)


def stamp_of(record):
    text = record.get("timestamp")
    if isinstance(text, str):
        try:
            moment = datetime.datetime.fromisoformat(text)
        except ValueError:
            return None
        if moment.tzinfo is None:
            moment = moment.replace(tzinfo=datetime.timezone.utc)
        offset = int(moment.utcoffset().total_seconds())
        epoch = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)
        return ((moment.replace(microsecond=0) - epoch) // datetime.timedelta(seconds=1), moment.microsecond, offset)
    value = record.get("create_time")
    if isinstance(value, bool) or not isinstance(value, (int, float)) or not 1e9 < value < 1e10:
        return None
    seconds = math.floor(value)
    micros = round((value - seconds) * 1e6)
    return (seconds + 1, 0, 0) if micros == 1_000_000 else (seconds, micros, 0)


def nested_tool_names(text):
    names, p = [], 0
    while p + 6 < len(text):
        if text.startswith("tools.", p) and (p == 0 or (unicodedata.category(text[p - 1]) not in LETTER_OR_NUMBER
                                                       and text[p - 1] != "_")):
            match = re.compile(r"([A-Za-z_][A-Za-z0-9_]*)").match(text, p + 6)
            if match and match.end() < len(text):
                end = match.end()
                while end < len(text) and text[end].isspace():
                    end += 1
                if end < len(text) and text[end] == "(":
                    names.append(match.group(1))
                    p = end + 1
                    continue
        p += 1
    return names


class Metrics:
    def __init__(self):
        self.counts = dict.fromkeys(["valid_lines", "invalid_lines", "messages", "user_turns", "assistant_turns",
                                     "text_chars", "tool_calls", "tool_results", "edit_calls", "error_results",
                                     "recovered_errors"], 0)
        self.types, self.tools, self.signatures, self.texts = set(), set(), {}, {}
        self.model_counts, self.model_order = {}, []
        self.pending_error, self.codex_pending_failure = False, False
        self.file_changes = self.failed_commands = self.recovered_commands = 0
        self.turns, self.first, self.last = [], None, None

    def add(self, record, kind, source, for_signals):
        self.counts["valid_lines"] += 1
        self.types.add(unicodedata.normalize("NFC", kind))
        model = self.model_of(record, kind)
        if model is not None and (model in self.model_counts or len(self.model_order) < 10):
            if model not in self.model_counts:
                self.model_order.append(model)
            self.model_counts[model] = self.model_counts.get(model, 0) + 1
        if source == "codex":
            self.add_codex(record, kind)
        elif source in ("claude_code", "cursor") or source in CHAT_SOURCES:
            self.add_claude_style(record, kind)
        if for_signals:
            self.add_signals(record)

    @staticmethod
    def model_of(record, kind):
        if kind == "turn_context":
            payload = obj(record, "payload")
            candidate = payload.get("model") if payload is not None else None
        else:
            message = obj(record, "message")
            if message is None or not (kind == "assistant" or message.get("role") == "assistant"
                                       or record.get("role") == "assistant"):
                return None
            candidate = message.get("model")
        return candidate if isinstance(candidate, str) and MODEL.match(candidate) else None

    def count_text(self, text):
        self.texts[key(text)] = self.texts.get(key(text), 0) + 1

    def sign(self, name, arguments):
        signature = key(name + ":" + json.dumps(arguments, sort_keys=True)[:500])
        self.signatures[signature] = self.signatures.get(signature, 0) + 1
        if self.pending_error:
            self.counts["recovered_errors"] += 1
            self.pending_error = False

    def add_codex(self, record, kind):
        payload = obj(record, "payload")
        ptype = string(payload, "type")
        if payload is None or ptype is None:
            return
        c = self.counts
        if kind == "response_item" and ptype == "message":
            c["messages"] += 1
            text = content_text(payload.get("content"))
            c["text_chars"] += len(text)
            if text:
                self.count_text(text)
            role = string(payload, "role")
            if role == "user" and not carries_tool_result(payload.get("content")):
                c["user_turns"] += 1
            elif role == "assistant":
                c["assistant_turns"] += 1
        elif kind == "response_item" and ptype in CODEX_CALLS:
            c["tool_calls"] += 1
            name = string(payload, "name")
            name = ptype if name is None else name
            self.tools.add(name)
            c["edit_calls"] += name in EDIT_TOOLS
            arguments = payload.get("arguments")
            if arguments is None:
                arguments = payload.get("input")
            if isinstance(arguments, str):
                self.tools.update(nested_tool_names(arguments))
            self.sign(name, arguments)
        elif kind == "response_item" and ptype in CODEX_RESULTS:
            c["tool_results"] += 1
            output = obj(payload, "output")
            if output is not None and bool(output.get("error")):
                c["error_results"] += 1
                self.pending_error = True
        elif kind == "event_msg" and ptype == "item_completed":
            item = obj(payload, "item")
            item_type = string(item, "type")
            if item_type == "FileChange":
                self.file_changes += 1
            elif item_type == "CommandExecution":
                code = item.get("exit_code")
                code = int(code) if isinstance(code, int) and -2**63 <= code < 2**63 else None
                if item.get("status") == "failed" or (code is not None and code != 0):
                    self.failed_commands += 1
                    self.codex_pending_failure = True
                elif self.codex_pending_failure:
                    self.recovered_commands += 1
                    self.codex_pending_failure = False

    def add_claude_style(self, record, kind):
        c = self.counts
        conversational = kind in MESSAGE_TYPES or is_cursor(record)
        c["messages"] += conversational
        message = obj(record, "message")
        if message is None:
            return
        content = message.get("content")
        if conversational:
            role = string(message, "role")
            role = string(record, "role") if role is None else role
            role = kind if role is None else role
            if role == "user" and not carries_tool_result(content):
                c["user_turns"] += 1
            elif role == "assistant":
                c["assistant_turns"] += 1
        if not isinstance(content, list):
            return
        results = errors = 0
        texts, uses = [], []
        for element in content:
            kind_ = string(element, "type")
            if kind_ == "tool_use":
                name = string(element, "name")
                uses.append(("(unknown)" if name is None else name, element.get("input")))
            elif kind_ == "tool_result":
                results += 1
                errors += bool(element.get("is_error"))
            elif kind_ == "text" and string(element, "text") is not None:
                texts.append(element["text"])
        c["tool_calls"] += len(uses)
        c["tool_results"] += results
        c["edit_calls"] += sum(name in EDIT_TOOLS for name, _ in uses)
        c["text_chars"] += sum(len(t) for t in texts)
        for text in texts:
            self.count_text(text)
        self.tools.update(name for name, _ in uses)
        for name, arguments in uses:
            self.sign(name, arguments)
        if errors:
            c["error_results"] += errors
            self.pending_error = True

    def add_signals(self, record):
        stamp = stamp_of(record)
        if stamp is not None:
            if self.first is None or stamp[:2] < self.first[:2]:
                self.first = stamp
            if self.last is None or stamp[:2] > self.last[:2]:
                self.last = stamp
        text = user_text(record)
        if text is None:
            return
        query = user_query(text)
        text = text if query is None else query
        turn = normalized(text, 2**63 - 1)
        if turn and not turn.startswith(BOILERPLATE) and turn.count(" ") >= 2:
            self.turns.append((key(turn), key(opener(turn))))

    def finish(self, source):
        m = dict(self.counts)
        if source == "codex":
            m["edit_calls"] = max(m["edit_calls"], self.file_changes)
            if m["error_results"] < self.failed_commands:
                m["error_results"], m["recovered_errors"] = self.failed_commands, self.recovered_commands
        m["type_count"] = len(self.types)
        m["distinct_tool_names"] = len(self.tools)
        m["text_messages"] = sum(self.texts.values())
        m["duplicate_text_messages"] = sum(n - 1 for n in self.texts.values() if n >= 2)
        m["max_tool_signature_count"] = max(self.signatures.values(), default=0)
        m["models"] = sorted(self.model_order, key=lambda name: -self.model_counts[name])
        utc = datetime.timezone.utc
        for name, stamp in (("first_at", self.first), ("last_at", self.last)):
            if stamp is not None:
                m[name] = datetime.datetime.fromtimestamp(stamp[0], utc).strftime("%Y-%m-%dT%H:%M:%SZ")
        if self.last is not None:
            m["session_date"] = datetime.datetime.fromtimestamp(self.last[0] + self.last[2], utc).strftime("%Y-%m-%d")
        openers = {}
        for _, op in self.turns:
            openers[op] = openers.get(op, 0) + 1
        seen = set()
        for turn, op in self.turns:
            if turn not in seen and openers[op] <= 2:
                seen.add(turn)
        m["human_turns"] = len(seen)
        return m


def is_blank(text):
    return all(ch in "\t\n\x0b\x0c\r\x85" or unicodedata.category(ch) in ("Zs", "Zl", "Zp") for ch in text)


def title_of(text):
    for line in LINE_BREAKS.split(text):
        line = line.strip("".join(chr(c) for c in range(0x3001) if c == 9 or unicodedata.category(chr(c)) == "Zs"))
        if line and not line.startswith("<"):
            return line if len(line) <= 120 else line[:117] + "\u2026"
    return None


def kept_int(text):
    """An integer literal as the rules keep it: an int within 64 bits (signed
    or unsigned), else a float, infinite beyond the float range. Long ones go
    straight to float(), which has no digit limit (int() refuses 4,300)."""
    if len(text) <= 21:
        value = int(text)
        if -2**63 <= value < 2**64:
            return value
    return float(text)


def read(path):
    source = session_id = agent_id = title = None
    subagent = False
    lines = messages = 0
    metrics = Metrics()
    for raw in open(path, "rb").read().split(b"\n"):
        if all(b in b"\t\n\x0b\x0c\r " for b in raw):
            continue
        lines += 1
        for_signals = True
        try:
            record = json.loads(raw.decode("utf-8"), parse_int=kept_int)
        except UnicodeDecodeError:
            for_signals = False
            try:
                record = json.loads(raw.decode("utf-8", "replace"), parse_int=kept_int)
            except ValueError:
                record = None
        except ValueError:
            record = None
        if not isinstance(record, dict):
            metrics.counts["invalid_lines"] += 1
            continue
        kind = string(record, "type")
        kind = "(missing)" if kind is None else kind
        if source is None:
            if kind in CODEX_TYPES:
                source = "codex"
            elif kind in CLAUDE_TYPES:
                source = "claude_code"
            elif is_cursor(record):
                source = "cursor"
            elif kind in CHAT_TYPES:
                source = string(record, "platform") if string(record, "platform") in CHAT_SOURCES else "chat"
        metrics.add(record, kind, source, for_signals)
        if session_id is None:
            if source in CHAT_SOURCES:
                if record.get("type") == "vt_conversation" and string(record, "conversation_id"):
                    session_id = source + ":" + record["conversation_id"]
            else:
                if source == "codex" and obj(record, "payload") is not None:
                    session_id = first_non_empty(record["payload"], ("parent_thread_id", "id", "session_id", "thread_id"))
                if session_id is None:
                    session_id = first_non_empty(record, ("sessionId", "session_id", "uuid"))
        if agent_id is None:
            agent_id = string(record, "agentId") or None
            if agent_id is None and source == "codex" and obj(record, "payload") is not None:
                agent_id = first_non_empty(record["payload"], ("agent_nickname", "agent_path", "agent_role"))
        if source == "codex" and not subagent:
            subagent = string(obj(record, "payload"), "thread_source") == "subagent"
        role = text = None
        if source == "codex":
            payload = obj(record, "payload")
            if kind == "response_item" and string(payload, "type") == "message":
                role, text = string(payload, "role"), content_text(payload.get("content"))
        else:
            message = obj(record, "message")
            if message is not None and (kind in MESSAGE_TYPES or is_cursor(record)):
                role = string(message, "role") if string(message, "role") is not None else string(record, "role")
                role = kind if role is None else role
                text = content_text(message.get("content"))
        if role in ("user", "assistant") and not is_blank(text):
            messages += 1
            if title is None and role == "user":
                title = title_of(text)
    result = metrics.finish(source)
    result.update(source=source, session_id=session_id, agent_id=agent_id, sub_by_content=subagent,
                  line_count=lines, message_count=messages, title=title)
    return result


# ---- generated sessions ----

WORDS = ["fix", "the", "parser", "run", "test", "1", "22", "\u03a3", "\u0391\u03a3", "\u00e9", "\u0130", "<user_query>",
         "</user_query>", "<cmd>", "[Request interrupted", "Caveat: the messages below were generated", "\u3000",
         "\t", "\n", "  ", "tools.read_file(", "x", "\u0663", "\U0001F600", "\u00a0", "\u2028", "\r\n"]
MODELS = ["gpt-5", "gpt-5\n", "gpt-5\n\n", "-gpt", "claude-x", "m" * 101, "a@b/c", 5, None] + ["m%d" % i for i in range(12)]
STAMPS = ["2024-05-01T23:30:00-02:00", "2024-05-02T00:30:00+00:00", "2024-05-01T10:20:30.5+00:00", "yesterday", 5,
          None, "2024-05-01", "2024-05-01T10:20", "2024-05-01T10:20:30.123456+05:30", "2024-05-01T23:00:00+00:00",
          "2024-05-02T01:00:00+02:00"]


class Generator:
    def __init__(self, seed):
        self.r = random.Random(seed)

    def text(self):
        r = self.r
        if r.random() < 0.25:
            # Repeated requests, so that openers are shared by several turns.
            return r.choice(["run test %d" % r.randint(0, 300), "Fix the bug", "please fix it now", "Fix  the\tbug"])
        return "".join(r.choice(WORDS) + r.choice(["", " ", "  ", "\n"]) for _ in range(r.randint(0, 8)))

    def value(self, depth=0):
        r = self.r
        choice = r.randint(0, 11 if depth < 2 else 9)
        if choice == 10:
            return [self.value(depth + 1) for _ in range(r.randint(0, 3))]
        if choice == 11:
            return {r.choice(["a", "B", "\u00e9", "b", "aa"]): self.value(depth + 1) for _ in range(r.randint(0, 3))}
        return [None, True, False, 0, 1, -3, 1.5, 1e-05, self.text(), ""][choice]

    def content(self):
        r = self.r
        if r.random() < 0.2:
            return self.text()
        items = []
        for _ in range(r.randint(0, 4)):
            k = r.randint(0, 5)
            if k == 0:
                items.append({"type": "text", "text": self.text()})
            elif k == 1:
                items.append({"type": "tool_use", "name": r.choice(["Edit", "edit", "Read", 7, None]), "input": self.value()})
            elif k == 2:
                items.append({"type": "tool_result", "content": self.text(), "is_error": r.choice([True, False, 1, 0, "", "x", None])})
            elif k == 3:
                items.append({"type": "input_text", "text": self.text()})
            elif k == 4:
                items.append(self.text())
            else:
                items.append({"type": "thinking", "text": self.text()})
        return items

    def claude_record(self):
        r = self.r
        if r.random() < 0.25:
            return {"type": "user", "message": {"role": "user", "content": self.text()}}
        record = {}
        kind = r.choice(["user", "assistant", "vt_message", "summary", None, 7, "(none)", "system", "caf\u00e9", "cafe\u0301"])
        if kind is not None:
            record["type"] = kind
        if r.random() < 0.3:
            record["role"] = r.choice(["user", "assistant", "system", ""])
        if r.random() < 0.9:
            message = {"content": self.content()}
            if r.random() < 0.7:
                message["role"] = r.choice(["user", "assistant", "", None, 3])
            if r.random() < 0.5:
                message["model"] = r.choice(MODELS)
            record["message"] = message
        if r.random() < 0.5:
            record["timestamp"] = r.choice(STAMPS)
        if r.random() < 0.2:
            record["create_time"] = r.choice([1700000000.5, 1e9, 1e10, True, 1700000000, 1700000000.9999997])
        if r.random() < 0.1:
            record["isMeta"] = r.choice([True, False, 1, ""])
        if r.random() < 0.2:
            record["sessionId"] = r.choice(["", "s1", 5])
        if r.random() < 0.2:
            record["agentId"] = r.choice(["", "a1"])
        return record

    def codex_record(self):
        r = self.r
        k = r.randint(0, 6)
        record = {"type": "response_item"}
        if k == 0:
            record["payload"] = {"type": "message", "role": r.choice(["user", "assistant", "developer"]), "content": self.content()}
        elif k == 1:
            payload = {"type": r.choice(sorted(CODEX_CALLS))}
            if r.random() < 0.7:
                payload["name"] = r.choice(["apply_patch", "shell", "exec", 3])
            if r.random() < 0.7:
                payload["arguments"] = r.choice([None, "", "await tools.x (1); tools.y(2)", json.dumps(self.value())])
            if r.random() < 0.5:
                payload["input"] = self.value()
            record["payload"] = payload
        elif k == 2:
            record["payload"] = {"type": r.choice(sorted(CODEX_RESULTS)),
                                 "output": r.choice(["err", {"error": r.choice([True, "", "x", 0, None])}, {}])}
        elif k == 3:
            item = r.choice(["x", {"type": "FileChange"}, {"type": "CommandExecution"}])
            if isinstance(item, dict) and item["type"] == "CommandExecution":
                if r.random() < 0.6:
                    item["status"] = r.choice(["failed", "completed"])
                if r.random() < 0.6:
                    item["exit_code"] = r.choice([0, 1, 1.0, True, False, "2"])
            record = {"type": "event_msg", "payload": {"type": "item_completed", "item": item}}
        elif k == 4:
            record = {"type": "turn_context", "payload": {"model": r.choice(MODELS), "thread_source": r.choice(["subagent", "cli"])}}
        elif k == 5:
            record = {"type": "session_meta", "payload": {r.choice(["id", "parent_thread_id", "session_id"]): r.choice(["", "p1"]),
                                                          "agent_role": r.choice(["", "r"])}}
        else:
            record = {"type": "event_msg", "payload": r.choice(["x", {"type": "token_count"}])}
        if r.random() < 0.6:
            record["timestamp"] = r.choice(STAMPS)
        return record

    def session(self, codex):
        r = self.r
        lines = []
        for _ in range(r.randint(1, 40)):
            x = r.random()
            if x < 0.05:
                lines.append(r.choice([b"not json", b"[1]", b"   ", b"{\"a\":1,}", b"\xef\xbb\xbf{}"]))
                continue
            record = self.codex_record() if codex else self.claude_record()
            line = json.dumps(record, ensure_ascii=r.random() < 0.5).encode("utf-8")
            if x < 0.08:
                line = line.replace(b"x", b"\xff", 1)
            lines.append(line)
        return b"\n".join(lines) + (b"\n" if r.random() < 0.5 else b"")


def main():
    if sys.argv[1] == "--read":
        for path in sys.argv[2:]:
            result = read(path)
            result["file"] = os.path.basename(path)
            print(json.dumps(result, sort_keys=True))
        return
    folder, count, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    generator = Generator(seed)
    for i in range(count):
        path = os.path.join(folder, "%04d.jsonl" % i)
        with open(path, "wb") as out:
            out.write(generator.session(codex=i % 3 == 0))
        result = read(path)
        result["file"] = os.path.basename(path)
        print(json.dumps(result, sort_keys=True))


if __name__ == "__main__":
    main()
