"""Another user on the chat server, writing over the wire: the token in OTHER_TOKEN, the
server at CHAT_ADDRESS (see two_users_lib.sh).

    other_user.py CHANNEL TEXT...   posts each TEXT in the channel named CHANNEL"""
import json
import os
import socket
import sys
import time


class OtherUser:
    def __init__(self, timeout=60):
        host, port = os.environ["CHAT_ADDRESS"].rsplit(":", 1)
        self.sock = socket.create_connection((host, int(port)), timeout=timeout)
        self.lines = self.sock.makefile("r", encoding="utf-8")
        self.send({"auth_token": os.environ["OTHER_TOKEN"]})
        self.channels = {}
        while not self.channels:
            packet = json.loads(self.lines.readline())
            if "server_data" in packet:
                self.channels = {c["name"]: c["id"] for c in packet["server_data"]["channels"]}

    def send(self, packet):
        self.sock.sendall((json.dumps(packet) + "\n").encode())

    def post(self, channel, text):
        self.send({"message": {"channel_id": self.channels[channel], "content": text}})


if __name__ == "__main__":
    user = OtherUser()
    for text in sys.argv[2:]:
        user.post(sys.argv[1], text)
        time.sleep(0.1)
    # The server reads them all before the connection goes.
    time.sleep(0.5)
