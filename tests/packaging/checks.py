"""The packaging tests' checks: each failure is printed at once and counted,
so that one run reports every check that failed."""

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message)
    return condition
