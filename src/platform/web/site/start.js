// Starts the game in the page: one tab at a time, the service worker for the next visits, a plain notice
// while the server cannot be reached, then the game's program with its hashed files.
(function() {
'use strict';
const files = {
    'floorbreaker.js' : '@GLUE@',
    'floorbreaker.wasm' : '@WASM@',
    'floorbreaker.data' : '@DATA@'
};
const status = document.getElementById('status');
const texts = {
    en : {
        elsewhere : 'The game is open in another tab.',
        offline : 'The server cannot be reached. The game goes on once it is back.',
        failed : 'The game could not start: '
    },
    ko : {
        elsewhere : '게임이 다른 탭에서 열려 있습니다.',
        offline : '서버에 연결할 수 없습니다. 연결되면 게임이 계속됩니다.',
        failed : '게임을 시작할 수 없습니다: '
    },
    ru : {
        elsewhere : 'Игра открыта в другой вкладке.',
        offline : 'Сервер недоступен. Игра продолжится, когда он вернётся.',
        failed : 'Игра не запустилась: '
    },
    zh : {
        elsewhere : '遊戲已在另一個分頁開啟。',
        offline : '無法連線到伺服器。恢復連線後遊戲將繼續。',
        failed : '遊戲無法啟動：'
    },
};
const language = ((navigator.languages && navigator.languages[0]) || navigator.language || 'en').slice(0, 2);
const text = texts[language] || texts.en;
const show = (message) => {
    status.textContent = message;
    status.hidden = !message;
};
const params = new URLSearchParams(location.search);
window.floorbreaker = {
    state : 'starting',
    online : null,
    frames : 0
};

// The notice follows the server's health, so it goes when the server is back.
let healthTimer = 0;
async function checkHealth() {
    let ok = false;
    try {
        const reply = await fetch('/v1/health', {cache : 'no-store'});
        ok = reply.ok && (await reply.json()).status === 'ok';
    } catch (e) {
        ok = false;
    }
    window.floorbreaker.online = ok;
    if (window.floorbreaker.state !== 'elsewhere') show(ok ? '' : text.offline);
    healthTimer = setTimeout(checkHealth, ok ? 5000 : 1000);
}

function startGame() {
    window.Module = {
        canvas : document.getElementById('game'),
        locateFile : (name) => files[name] || name,
        print : (line) => console.log(line),
        printErr : (line) => console.warn(line),
        onGameStarted : (ok, message) => {
            window.floorbreaker.state = ok ? 'running' : 'failed';
            if (!ok) show(text.failed + message);
        },
        onSaveWritten :
            (ok) => { window.floorbreaker.saves = (window.floorbreaker.saves || 0) + (ok ? 1 : 0); },
    };
    const script = document.createElement('script');
    script.src = files['floorbreaker.js'];
    document.body.appendChild(script);
    checkHealth();
}

function elsewhere() {
    window.floorbreaker.state = 'elsewhere';
    show(text.elsewhere);
}

if ('serviceWorker' in navigator && params.get('sw') !== '0') {
    navigator.serviceWorker.register('sw.js', {scope : './'})
        .catch((e) => console.warn('floorbreaker: no service worker', e));
}

// Two tabs of one game would write one save: the second one waits for the first to close.
if (navigator.locks && navigator.locks.request) {
    navigator.locks.request('floorbreaker-game', {ifAvailable : true}, (lock) => {
        if (!lock) {
            elsewhere();
            return undefined;
        }
        startGame();
        return new Promise(() => {}); // held while the page lives
    });
} else if ('BroadcastChannel' in window) {
    const channel = new BroadcastChannel('floorbreaker-game');
    let taken = false;
    channel.onmessage = (event) => {
        if (event.data === 'who' && window.floorbreaker.state !== 'elsewhere' &&
            window.floorbreaker.state !== 'starting-check')
            channel.postMessage('here');
        if (event.data === 'here') taken = true;
    };
    window.floorbreaker.state = 'starting-check';
    channel.postMessage('who');
    setTimeout(() => {
        if (taken)
            elsewhere();
        else {
            window.floorbreaker.state = 'starting';
            startGame();
        }
    }, 300);
} else {
    startGame();
}
})();
